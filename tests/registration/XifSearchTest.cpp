// Finding the XIF of a program ID: the folder search, the program folder's copy, the file dialog, and the
// conversion to the compiled form.
#include "RegistrationFixture.h"

#include "platform/core/LnsPaths.h"
#include "registration/WalkDir.h"
#include "registration/XifConverter.h"
#include "registration/XifLocator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace {

// kKey is the ID as the locator takes it; kMatching is the same ID as it appears, colon-separated,
// on a XIF's ID line.
const QString kKey = QStringLiteral("9000B3500A040440");
const QString kMatching = QStringLiteral("90:00:B3:50:0A:04:04:40");

// One file of a test tree: its path relative to the top, and its content.
struct TreeFile
{
    const char *path;
    QByteArray content;
};

} // namespace

TEST(WalkDirTest, SearchXifOverSmallTrees)
{
    // In found and unreadable, an empty string means nothing found or no candidate passed over.
    // The key defaults to kKey's value.
    struct Case
    {
        const char *name;
        QList<TreeFile> files;
        const char *found; // relative to the top, empty: nothing
        const char *key = "9000B3500A040440";
        const char *unreadable = ""; // relative to the top: the candidate passed over
    };
    const QByteArray other = xifText(QStringLiteral("90:00:B3:50:0A:04:04:41"));
    const QByteArray matching = xifText(kMatching);
    const QList<Case> cases = {
        {"deep match under a non-matching XIF at the top",
         {{"top.xif", other}, {"a/b/deep.XIF", matching}, {"a/readme.txt", "x"}},
         "a/b/deep.XIF"},
        {"files before subfolders", {{"a/first.xif", matching}, {"z.xif", matching}}, "z.xif"},
        {"subfolders by name", {{"b/x.xif", matching}, {"a/x.xif", matching}}, "a/x.xif"},
        {"blank line 4: line 5 holds the ID",
         {{"blank.xif",
           QByteArrayLiteral("File: b.xif\r\nc\r\nc\r\n   \r\n") + kMatching.toLatin1() + "\r\n"}},
         "blank.xif"},
        {"lower-case digits do not match",
         {{"lower.xif", xifText(QStringLiteral("90:00:b3:50:0a:04:04:40"))}},
         ""},
        {"a text-form program ID never matches",
         {{"text.xif", xifText(QStringLiteral("39:30:30:30:42:33"))}},
         ""},
        {"an unreadable candidate is named and the search goes on",
         {{"a.xif", QByteArrayLiteral("File: short.xif\r\nonly two lines\r\n")}, {"b.xif", matching}},
         "b.xif",
         "9000B3500A040440",
         "a.xif"},
        {"hidden folders are not entered", {{".hidden/x.xif", matching}}, ""},
        {"a key with model 41 still accepts model 40 files",
         {{"x.xif", matching}},
         "x.xif",
         "9000B3500A040441"},
        {"a key with model 41 finds a model-41 file", {{"x.xif", other}}, "x.xif", "9000B3500A040441"},
        {"a key of another family finds nothing", {{"x.xif", matching}}, "", "9000B3500A050440"},
        {"a lower-case key is compared in upper case", {{"x.xif", matching}}, "x.xif", "9000b3500a040440"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        for (const TreeFile &file : c.files)
            writeFile(top.filePath(QLatin1String(file.path)), file.content);
        QString key = QLatin1String(c.key);
        QStringList unreadable;
        // The top is passed with a trailing slash. SearchXif leaves key in upper case, which the
        // last check asserts, so a lower-case key comes back changed.
        const QString found = WalkDir::SearchXif(top.path() + QLatin1Char('/'), key, &unreadable);
        EXPECT_EQ(found, *c.found ? top.path() + QLatin1Char('/') + QLatin1String(c.found) : QString());
        // An unreadable candidate's entry starts with its path, possibly followed by more text, so
        // only that prefix is checked.
        if (*c.unreadable) {
            ASSERT_EQ(unreadable.size(), 1) << unreadable.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(
                unreadable.first().startsWith(top.path() + QLatin1Char('/') + QLatin1String(c.unreadable)))
                << unreadable.first().toStdString();
        } else {
            EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(key, key.toUpper());
    }
}

TEST(WalkDirTest, LinksAndSpecialFilesNeitherLoopNorBlock)
{
    QTemporaryDir top;
    // The tree holds a link back to the top, a FIFO named like a XIF, and a link to a matching
    // file. The search must not loop through the first or block on the FIFO, and it follows the
    // file link, returning the link's own path.
    ASSERT_TRUE(QFile::link(top.path(), top.filePath(QStringLiteral("loop"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(top.filePath(QStringLiteral("pipe.xif"))).constData(), 0600), 0);
    writeFile(top.filePath(QStringLiteral("real/x.xif")), xifText(kMatching));
    ASSERT_TRUE(
        QFile::link(top.filePath(QStringLiteral("real/x.xif")), top.filePath(QStringLiteral("linked.xif"))));
    QString key = kKey;
    EXPECT_EQ(WalkDir::SearchXif(top.path() + QLatin1Char('/'), key),
              top.filePath(QStringLiteral("linked.xif")));
    // IsFolder is false for a link to a folder and for a missing path.
    EXPECT_FALSE(WalkDir::IsFolder(top.filePath(QStringLiteral("loop"))));
    EXPECT_TRUE(WalkDir::IsFolder(top.filePath(QStringLiteral("real"))));
    EXPECT_FALSE(WalkDir::IsFolder(top.filePath(QStringLiteral("missing"))));
}

TEST(XifLocatorTest, ReadXifProgramIdKeepsOnlyXifNames)
{
    QTemporaryDir dir;
    // Only .xif names, in any letter case, are read; the same content in a .txt gives an empty ID.
    // A colon-form ID comes back without colons.
    writeFile(dir.filePath(QStringLiteral("a.XiF")), xifText(kMatching));
    writeFile(dir.filePath(QStringLiteral("a.txt")), xifText(kMatching));
    EXPECT_EQ(XifLocator::ReadXifProgramId(dir.filePath(QStringLiteral("a.XiF"))), kKey);
    EXPECT_EQ(XifLocator::ReadXifProgramId(dir.filePath(QStringLiteral("a.txt"))), QString());
    // Here the expected value is a text form padded with blanks to 16 characters, not hex.
    writeFile(dir.filePath(QStringLiteral("t.xif")), xifText(QStringLiteral("41:42:00:43:44:45:46:47")));
    EXPECT_EQ(XifLocator::ReadXifProgramId(dir.filePath(QStringLiteral("t.xif"))),
              QStringLiteral("AB CDEFG        "));
}

class ConvertXifTest : public RegistrationFixture
{
protected:
    // Replaces the installed converter by a script.
    void converterScript(const QByteArray &body)
    {
        const QString path = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/bin/XIF32BIN");
        QFile::remove(path);
        writeFile(path, QByteArrayLiteral("#!/bin/sh\n") + body + '\n');
        // The script is made executable for its owner only, so the converter run can start it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString xif()
    {
        // QFile::copy does nothing when the target exists, so a repeated call within a test keeps
        // the first copy.
        const QString path = programDir.filePath(QStringLiteral("found/Zx01.xif"));
        QDir().mkpath(programDir.filePath(QStringLiteral("found")));
        QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), path);
        return path;
    }
    // The last three characters are replaced, so found/Zx01.xif becomes found/Zx01.XFB.
    QString xfbOf(const QString &xifPath) { return xifPath.left(xifPath.size() - 3) + QStringLiteral("XFB"); }
    // A file that the replacement scripts create to show they ran.
    QString marker() { return root.file(QStringLiteral("converter-ran")); }
};

TEST_F(ConvertXifTest, TheInstalledConverterWritesTheCompiledForm)
{
    const QString path = xif();
    // On success the XIF path itself comes back, not the XFB path.
    EXPECT_EQ(XifConverter::ConvertXif(path), path);
    EXPECT_TRUE(QFile::exists(xfbOf(path)));
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(ConvertXifTest, AnExistingCompiledFormIsNotConvertedAgain)
{
    const QString path = xif();
    // The existing compiled form is named in lower case while xfbOf gives .XFB. The check still
    // finds it, so the marker script never runs.
    writeFile(programDir.filePath(QStringLiteral("found/Zx01.xfb")), "already there");
    converterScript("touch '" + QFile::encodeName(marker()) + "'");
    EXPECT_EQ(XifConverter::ConvertXif(path), path);
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(ConvertXifTest, AConverterThatWritesNothingIsReported)
{
    const QString path = xif();
    converterScript("echo \"$1|$2\" > '" + QFile::encodeName(marker()) + "'");
    // The script records its arguments but writes no XFB, so ConvertXif returns empty and shows
    // one error box.
    EXPECT_EQ(XifConverter::ConvertXif(path), QString());
    QFile ran(marker());
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    // The two paths arrive as two arguments, blanks and all.
    EXPECT_EQ(QString::fromUtf8(ran.readAll()).trimmed(), path + QLatin1Char('|') + xfbOf(path));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("The file ") + xfbOf(path) + QStringLiteral(" could not be found."));
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("Cannot Export Database"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Error);
}

TEST_F(ConvertXifTest, AHangingConverterIsGivenUp)
{
    const QString path = xif();
    converterScript("exec sleep 60");
    // Shortened to 300 ms, which the message shows as 0.3 s. The 10 s bound shows the script was
    // stopped rather than waited out.
    XifConverter::setTimeoutMs(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(XifConverter::ConvertXif(path), QString());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(promptTexts(), QStringList({QStringLiteral("The file ") + xfbOf(path) +
                                          QStringLiteral(" could not be found.\r\nXIF32BIN did not finish "
                                                         "within 0.3 s and was stopped")}));
}

TEST_F(ConvertXifTest, AFailingConverterGivesItsOwnReason)
{
    const QString path = xif();
    const QString converter = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/bin/XIF32BIN");
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString reason;
    };
    // After the fixed first line comes: the last standard-error line prefixed with XIF32BIN, the
    // exit code when nothing was printed, or the expected path when the converter is missing.
    const QList<Case> cases = {
        {"its last line on standard error",
         [&] { converterScript("echo 'reading' >&2; echo 'Zx01.xif:4: bad program ID' >&2; exit 1"); },
         QStringLiteral("XIF32BIN: Zx01.xif:4: bad program ID")},
        {"silent with an exit code", [&] { converterScript("exit 3"); },
         QStringLiteral("XIF32BIN ended with exit code 3")},
        {"missing", [&] { QFile::remove(converter); },
         QStringLiteral("XIF32BIN was not found at ") + converter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, so each case's list holds only its own box.
        prompts.clear();
        c.arrange();
        EXPECT_EQ(XifConverter::ConvertXif(path), QString());
        EXPECT_EQ(promptTexts(), QStringList({QStringLiteral("The file ") + xfbOf(path) +
                                              QStringLiteral(" could not be found.\r\n") + c.reason}));
        EXPECT_FALSE(QFile::exists(xfbOf(path)));
    }
}

TEST_F(ConvertXifTest, AMissingXifComesBackUnchanged)
{
    const QString path = programDir.filePath(QStringLiteral("none.xif"));
    // A XIF that does not exist is returned as given, with no box.
    EXPECT_EQ(XifConverter::ConvertXif(path), path);
    EXPECT_TRUE(prompts.requests().isEmpty());
}

class LocateXifTest : public RegistrationFixture
{
protected:
    // Each call builds a fresh locator on the fixture's context.
    XifLocator locator() { return XifLocator(*context); }
};

TEST_F(LocateXifTest, TheProgramFolderCopyComesFirstAsItIs)
{
    // Another program ID and no compiled form: taken all the same.
    writeFile(programDir.filePath(QStringLiteral("Zx01.xif")),
              xifText(QStringLiteral("90:00:00:00:00:00:00:01")));
    // The program folder's copy is returned without checking its ID, and without converting it.
    context->open(QStringLiteral("Lab3"));
    EXPECT_EQ(locator().LocateXif(kKey), programDir.filePath(QStringLiteral("Zx01.xif")));
    EXPECT_TRUE(prompts.fileRequests().isEmpty());
}

TEST_F(LocateXifTest, AnInstalledProgramTakesTheCopyInItsDataFolder)
{
    // Installed, the executable lies in <prefix>/bin and its files in <prefix>/share/zx01.
    const QString bin = root.file(QStringLiteral("prefix/bin"));
    // With the program folder set to prefix/bin, the sibling prefix/share/zx01 is used.
    const QString data = root.file(QStringLiteral("prefix/share/zx01/Zx01.xif"));
    QDir().mkpath(bin);
    writeFile(data, xifText(QStringLiteral("90:00:00:00:00:00:00:01")));
    context->folder = bin;
    context->open(QStringLiteral("Lab3"));
    EXPECT_EQ(locator().LocateXif(kKey), data);

    // A copy beside the executable comes first, as in the build tree.
    writeFile(bin + QStringLiteral("/Zx01.xif"), xifText(kMatching));
    EXPECT_EQ(locator().LocateXif(kKey), bin + QStringLiteral("/Zx01.xif"));
    EXPECT_TRUE(prompts.fileRequests().isEmpty());
}

TEST_F(LocateXifTest, TheSystemFolderIsSearchedAndTheFindConverted)
{
    context->open(QStringLiteral("Lab3"));
    // The system's folder is searched down to Import/Vendor. The find is converted beside it, and
    // that folder is remembered in the global XifSearchFolder.
    const QString folder = context->theSystem->FolderPath();
    const QString deep = folder + QStringLiteral("/Import/Vendor/Zx01.xif");
    QDir().mkpath(QFileInfo(deep).absolutePath());
    ASSERT_TRUE(QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), deep));

    EXPECT_EQ(locator().LocateXif(kKey), deep);
    EXPECT_EQ(XifLocator::XifSearchFolder, folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Import/Vendor/Zx01.XFB")));
    EXPECT_TRUE(prompts.fileRequests().isEmpty());
}

TEST_F(LocateXifTest, ASystemWithoutAFolderAsksForTheFileAndSearchesNothing)
{
    context->open(QStringLiteral("Lab3"));
    // Blanks the folder of every system, so FolderPath() reads empty.
    admin().db().executeOne("UPDATE systems SET folder_path = ''");
    ASSERT_EQ(context->theSystem->FolderPath(), QString());
    // A matching XIF where a search from the file system's root would soon come upon it.
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    // /dev/shm is used when it is writable, otherwise the temp folder. A search started at the
    // root would reach the file here, so an empty result shows no search ran.
    QTemporaryDir nearTheRoot((shm ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                              QStringLiteral("/zx01-xif-XXXXXX"));
    ASSERT_TRUE(nearTheRoot.isValid());
    writeFile(nearTheRoot.filePath(QStringLiteral("Zx01.xif")), xifText(kMatching));

    EXPECT_EQ(locator().LocateXif(kKey), QString());
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_EQ(prompts.fileRequests()[0].folder, QString());
    EXPECT_TRUE(prompts.requests().isEmpty()) << "no conversion of a find was tried";
}

TEST_F(LocateXifTest, TheDialogAcceptsOnlyTheFamilyWithModel40)
{
    context->open(QStringLiteral("Lab3"));
    const QString chosen = root.file(QStringLiteral("elsewhere/Zx01.xif"));
    QDir().mkpath(root.file(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), chosen));
    writeFile(root.file(QStringLiteral("elsewhere/other.xif")),
              xifText(QStringLiteral("90:00:B3:50:0A:05:04:40")));

    struct Case
    {
        const char *name;
        QString answer; // empty: cancel
        QString key;
        bool accepted;
    };
    // Each case answers the dialog once or cancels. Only the shipped file with the shipped key is
    // accepted, and a rejected choice returns empty with no further dialog or box.
    for (const Case &c : {
             Case{"matching file", chosen, kKey, true},
             Case{"cancel", QString(), kKey, false},
             Case{"another family", root.file(QStringLiteral("elsewhere/other.xif")), kKey, false},
             Case{"key with model 41", chosen, QStringLiteral("9000B3500A040441"), false},
             Case{"a file that is not there", root.file(QStringLiteral("elsewhere/none.xif")), kKey, false},
         }) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        if (!c.answer.isEmpty())
            prompts.addFile(c.answer);
        EXPECT_EQ(locator().LocateXif(c.key), c.accepted ? chosen : QString());
        ASSERT_EQ(prompts.fileRequests().size(), 1);
        // The title carries the key, the filter lists .XIF files, and the dialog starts in the
        // system's folder.
        EXPECT_EQ(prompts.fileRequests()[0].title,
                  QStringLiteral("Locate the XIF file with Program ID ") + c.key);
        EXPECT_EQ(prompts.fileRequests()[0].filter, QStringLiteral("External Interface Files (*.XIF)"));
        EXPECT_EQ(prompts.fileRequests()[0].folder, context->theSystem->FolderPath());
        EXPECT_TRUE(prompts.requests().isEmpty());
    }
}
