/*
 * Opens the shortcut store at start and answers its failures. A table file held by another program
 * leads to a retry question. A damaged one leads to an offer to restore from the newest sound
 * backup. Any other error is passed on out of the guarded block. The store is closed before a
 * restore and reopened after it, or reopened quietly when the restore throws.
 */
#include "StoreAtStart.h"

#include "Backups.h"
#include "KeldaError.h"
#include "ShortcutStore.h"
#include "UiKit.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Gives the free functions here a translation context named StoreAtStart for tr.
struct StoreAtStart {
    Q_DECLARE_TR_FUNCTIONS(StoreAtStart)
};

// The store as it was; its own refusal is told at its next use.
void reopenQuietly(ShortcutStore& store) {
    try {
        store.reopen();
    } catch (const KeldaError&) {
    }
}

QString offerText(const QString& error, const QStringList& damaged, const Backup& backup) {
    return errorDisplayText(error) + "\n\n" +
           StoreAtStart::tr("是否用最新的完好备份（%1，%2个分类、%3个快捷方式）恢复%4？"
                            "损坏的文件不会删除，会改名为“文件名.damaged-日期时间”留在原处。")
               .arg(backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
               .arg(backup.categoryCount)
               .arg(backup.shortcutCount)
               .arg(damaged.join(StoreAtStart::tr("、")));
}

} // namespace

bool offerRestoreOfDamage(ShortcutStore& store, const QString& error) {
    const Backups backups(store.dataPath);
    const QStringList damaged = backups.damagedTableFiles();
    if (damaged.isEmpty())
        return false;
    const std::optional<Backup> sound = backups.newestSoundBackup();
    if (!sound)
        return false;
    if (showMessage(offerText(error, damaged, *sound), QMessageBox::Critical,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QStringList kept;
    // The tables are closed before the backup is restored over the damaged files, and reopened
    // only after it.
    store.close();
    try {
        kept = backups.restoreDamaged(*sound, damaged);
    } catch (const KeldaError&) {
        // When the restore fails, the store is reopened as it was before the error is passed on. A
        // refusal of that reopen stays silent here.
        reopenQuietly(store);
        throw;
    }
    store.reopen();
    for (QString& path : kept)
        path = QDir::toNativeSeparators(path);
    showMessage(StoreAtStart::tr("已从备份恢复。损坏的文件保留为：\n%1").arg(kept.join('\n')),
                QMessageBox::Information, QMessageBox::Ok);
    return true;
}

bool askRetryWhenBusy(const QString& text) {
    return showMessage(errorDisplayText(text) + "\n\n" + StoreAtStart::tr("是否重试？"),
                       QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void openStoreAtStart(ShortcutStore& store) {
    store.setBusyAnswer(askRetryWhenBusy);
    guarded([&store] {
        for (;;) {
            try {
                store.open();
                return;
            } catch (const KeldaError& error) {
                const QString message = QString::fromUtf8(error.what());
                // A held file is never offered for restore. Declining the retry returns with the
                // store unopened and no further box; accepting it closes the store before the next
                // open attempt.
                if (store.heldByAnotherProgram()) {
                    if (askRetryWhenBusy(message)) {
                        store.close();
                        continue;
                    }
                    return;
                }
                if (!offerRestoreOfDamage(store, message))
                    throw;
                return;
            }
        }
    });
}
