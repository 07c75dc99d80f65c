/*
 * Opens the data store at program start and retries until it opens or the user gives up. When
 * another program holds the store, the user is asked whether to retry. Any other failure may be
 * answered by restoring the damaged tables from the newest sound backup. Errors that are neither
 * handled here nor declined are passed on to Guarded.
 */
#include "uStoreAtStart.h"

#include "KeldaError.h"
#include "uBackup.h"
#include "uDataModule.h"
#include "uUiKit.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Exists only to give tr() a translation context for this file's texts.
struct StoreAtStart {
    Q_DECLARE_TR_FUNCTIONS(StoreAtStart)
};

// The store as it was; its own refusal is told at its next use.
void reopenQuietly(Tdm& store) {
    try {
        store.ReopenStore();
    } catch (const KeldaError&) {
    }
}

// Puts the shown error first, then the question, filled with the backup's time, group count,
// shortcut count and the damaged names.
QString offerText(const QString& error, const QStringList& damaged, const TBackup& backup) {
    return ErrorDisplayText(error) + "\n\n" +
           StoreAtStart::tr("是否用最新的完好备份（%1，%2个分类、%3个快捷方式）恢复%4？"
                            "损坏的文件不会删除，会改名为“文件名.damaged-日期时间”留在原处。")
               .arg(backup.Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
               .arg(backup.GroupCount)
               .arg(backup.ShortCutCount)
               .arg(damaged.join(StoreAtStart::tr("、")));
}

} // namespace

// Returns false without closing the store when nothing is damaged, no sound backup exists or the
// user declines, so the caller rethrows the original error.
bool OfferRestoreOfDamage(Tdm& store, const QString& error) {
    const TBackups backups(store.DataPath);
    const QStringList damaged = backups.DamagedTableFiles();
    if (damaged.isEmpty())
        return false;
    const std::optional<TBackup> sound = backups.NewestSoundBackup();
    if (!sound)
        return false;
    if (MessageDlg(offerText(error, damaged, *sound), mtError, mbYesNo) != mrYes)
        return false;
    QStringList kept;
    store.CloseStore();
    try {
        kept = backups.RestoreDamaged(*sound, damaged);
    } catch (const KeldaError&) {
        // Tries to bring the store back before the restore error is rethrown to the caller.
        reopenQuietly(store);
        throw;
    }
    store.ReopenStore();
    for (QString& path : kept)
        path = QDir::toNativeSeparators(path);
    MessageDlg(StoreAtStart::tr("已从备份恢复。损坏的文件保留为：\n%1").arg(kept.join('\n')),
               mtInformation, mbOK);
    return true;
}

bool AskRetryWhenBusy(const QString& text) {
    return MessageDlg(ErrorDisplayText(text) + "\n\n" + StoreAtStart::tr("是否重试？"), mtWarning,
                      mbYesNo) == mrYes;
}

void OpenStoreAtStart(Tdm& store) {
    store.SetBusyAnswer(AskRetryWhenBusy);
    Guarded([&store] {
        for (;;) {
            try {
                store.DataModuleCreate();
                return;
            } catch (const KeldaError& error) {
                const QString message = QString::fromUtf8(error.what());
                // This is checked before damage, so a busy store is never offered for restore.
                // Closing the store lets the next DataModuleCreate start over.
                if (store.HeldByAnotherProgram()) {
                    if (AskRetryWhenBusy(message)) {
                        store.CloseStore();
                        continue;
                    }
                    // Declining the retry ends the start without raising an error.
                    return;
                }
                if (!OfferRestoreOfDamage(store, message))
                    throw;
                return;
            }
        }
    });
}
