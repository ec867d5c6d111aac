/*
 * Checks the add-favorite dialog against a throwaway favorites folder: the chosen folder gets the
 * shortcut under the title with its colon made an underscore, and a No to the question about an
 * existing favorite keeps the old one and the dialog open.
 */
#include <app/PromptService.h>
#include <browser/FavoritesMenu.h>
#include <ui/dialogs/AddFavoriteDialog.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestAddFavoriteDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesIntoTheChosenFolder() {
        QTemporaryDir dir;
        const QString root = dir.filePath("Favorites");
        QDir().mkpath(root + "/work");
        CScriptedPrompts prompts;
        CAddFavoriteDialog dialog("Сводка: день", "http://news.test/", root, prompts);
        QCOMPARE(dialog.NameEdit()->text(), QString("Сводка_ день"));
        // The root and its one subfolder, work, are offered; index 1 picks work, as the shortcut's
        // path below shows.
        QCOMPARE(dialog.FolderBox()->count(), 2);
        dialog.FolderBox()->setCurrentIndex(1);
        dialog.open();
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CFavoritesMenu::ShortcutUrl(root + "/work/Сводка_ день.url"), QString("http://news.test/"));
    }

    void keptExistingFavoriteLeavesDialogOpen() {
        QTemporaryDir dir;
        CScriptedPrompts prompts;
        CAddFavoriteDialog first("Page", "http://one.test/", dir.path(), prompts);
        first.accept();
        // The second dialog's only question, asked because Page.url already exists, is answered
        // No.
        prompts.QueueAnswer(IPromptService::AnswerNo);
        CAddFavoriteDialog second("Page", "http://two.test/", dir.path(), prompts);
        second.open();
        second.accept();
        // After the No, accept leaves the dialog shown, so reject closes it.
        QVERIFY(second.isVisible());
        QCOMPARE(prompts.Asked().size(), size_t(1));
        QCOMPARE(CFavoritesMenu::ShortcutUrl(dir.filePath("Page.url")), QString("http://one.test/"));
        second.reject();
    }
};

QTEST_MAIN(TestAddFavoriteDialog)
#include "test_add_favorite_dialog.moc"
