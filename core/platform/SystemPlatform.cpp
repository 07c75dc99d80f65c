/*
 * platform() hands out the platform given to setPlatform, or else one static SystemPlatform.
 */
#include "SystemPlatform.h"

namespace {
Platform* g_replacement = nullptr;
}

Platform& platform() {
    static SystemPlatform system;
    return g_replacement ? *g_replacement : system;
}

void setPlatform(Platform* replacement) {
    g_replacement = replacement;
}
