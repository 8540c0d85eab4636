// The snapshot dialog and the folder picker, driven headless: the proposed
// name and folder, the preview, the overwrite question, the default folder's
// failure message, and the picker's path checks. With QV_SCREENSHOT_DIR set,
// the dialogs are also saved there as PNG pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/still/folder_picker.h"
#include "app/still/jpeg_export_dialog.h"
#include "app/still/snapshot_picture.h"
#include "tests/still/still_files.h"

namespace fs = std::filesystem;

namespace {

// English texts as the language file has them.
std::string English(const std::string& section, const std::string& key, const std::string& def)
{
    // Keys are "SECTION.KEY"; any key not listed returns the caller's default, so unlisted texts
    // show as the dialog's own defaults.
    static const std::map<std::string, std::string> texts = {
        {"JPEGPREVIEW.TITLE", "Save as JPEG"}, {"JPEGPREVIEW.CHANNEL", "Channel"},
        {"JPEGPREVIEW.TIME", "Date/Time"},     {"JPEGPREVIEW.SAVEPATH", "Save in"},
        {"JPEGPREVIEW.FILENAME", "File name"}, {"JPEGPREVIEW.SAVE", "Save"},
        {"JPEGPREVIEW.CANCEL", "Cancel"},      {"MESSAGE.CANNOT_CREATE_DIR", "Cannot create the folder."},
    };
    const auto it = texts.find(section + "." + key);
    return it == texts.end() ? def : it->second;
}

// Colour bars, w x h, BGR top row first.
std::vector<uint8_t> Bars(int w, int h)
{
    // Column x takes colour x * 8 / w, giving eight bars each w / 8 wide; for w = 352, x = 351
    // gives 351 * 8 / 352 = 7, the last, black bar.
    static const uint8_t colours[][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                         {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy_n(colours[x * 8 / w], 3, &p[(static_cast<size_t>(y) * w + x) * 3]);
    return p;
}

STILL_INPUT Input(const std::vector<uint8_t>& bgr, int w, int h)
{
    STILL_INPUT in;
    // Only the pointer is stored, so bgr must outlive the dialog; each test declares its bars
    // before the dialog for that reason.
    in.held = bgr.data();
    in.width = w;
    in.height = h;
    in.format = PictureFormat::Bgr24;
    in.ipCamera = 2;
    // The texts keep their leading space, and the camera edit is expected to show " IP 2" with
    // that space.
    in.cameraText = " IP 2";
    in.timeText = " 05/22/2013 14:05:07";
    in.modeText = " Motion";
    return in;
}

void Screenshot(QWidget& w, const char* name)
{
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    // Without a non-empty QV_SCREENSHOT_DIR nothing is shown or saved, so the tests run unchanged.
    if (!dir || !*dir)
        return;
    // The widget is shown and pending events processed so that it is laid out before grab()
    // renders it.
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace

TEST(JpegExportDialog, ProposesNameAndFolderAndShowsThePicture)
{
    TempFolder tmp;
    RecordingPrompts prompts;
    const auto bgr = Bars(1280, 720);
    const FOLDER_PROMPTS p = prompts.Get();
    CJpegExport dialog(Input(bgr, 1280, 720), English, nullptr, tmp.str(), &p);
    EXPECT_EQ(dialog.windowTitle(), "Save as JPEG");
    EXPECT_EQ(dialog.findChild<QLabel*>("30051")->text(), "Channel");
    EXPECT_EQ(dialog.findChild<QPushButton*>("3533")->text(), "Save");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("3515")->text(), " IP 2");
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("3516")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("30026")->text().toStdString(), tmp.str());
    // The proposed name joins camera 2 as "IP02" with the time text " 05/22/2013 14:05:07"
    // reordered as 130522_140507.
    EXPECT_EQ(dialog.NameEdit()->text(), "[IP02]130522_140507.jpg");
    // Wide pictures are letterboxed in the preview; the file keeps the size.
    EXPECT_EQ(dialog.Picture().PreviewHeight(), 960);
    EXPECT_EQ(dialog.Picture().Height(), 720);
    Screenshot(dialog, "jpeg_export_dialog");

    dialog.NameEdit()->setText(QString(40, QLatin1Char('n')));
    // The name edit keeps only 32 of the 40 characters set.
    EXPECT_EQ(dialog.NameEdit()->text().size(), 32);
    dialog.NameEdit()->setText("shot");
    QSignalSpy finished(&dialog, &QDialog::finished);
    // OnExport is called directly instead of clicking Save; the folder exists and holds no
    // "shot.jpg", so no question is asked and finished fires once.
    dialog.OnExport();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // FF D8 is the JPEG start-of-image marker, showing a real JPEG was written.
    EXPECT_EQ(ReadFile(tmp / "shot.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_TRUE(prompts.asked.empty() && prompts.warned.empty());
}

TEST(JpegExportDialog, AsksBeforeReplacingAFile)
{
    TempFolder tmp;
    WriteFile(tmp / "[IP02]130522_140507.jpg", "precious");
    RecordingPrompts prompts;
    const auto bgr = Bars(352, 288);
    const FOLDER_PROMPTS p = prompts.Get();
    CJpegExport dialog(Input(bgr, 352, 288), English, nullptr, tmp.str(), &p);
    QSignalSpy finished(&dialog, &QDialog::finished);

    // RecordingPrompts answers false by default, so this call sees "No".
    dialog.OnExport();  // "No": the file stays, the dialog stays open
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].find(tmp / "[IP02]130522_140507.jpg"), std::string::npos);
    EXPECT_EQ(ReadFile(tmp / "[IP02]130522_140507.jpg"), "precious");
    EXPECT_EQ(finished.count(), 0);

    prompts.answer = true;
    dialog.OnExport();
    // The second save asks again, so asked grows to two, and this time the file is replaced.
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(ReadFile(tmp / "[IP02]130522_140507.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(JpegExportDialog, DefaultFolderMadeOnlyBySavingAndItsFailure)
{
    TempFolder tmp;
    // HOME is saved here and restored at the end; only EXPECT checks come before that, so a failed
    // check still reaches the restore.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const auto bgr = Bars(352, 240);
    {
        setenv("HOME", tmp.str().c_str(), 1);
        RecordingPrompts prompts;
        const FOLDER_PROMPTS p = prompts.Get();
        {
            // Opened and cancelled: nothing is made in the home folder.
            CJpegExport dialog(Input(bgr, 352, 240), English, nullptr, std::string(), &p);
            EXPECT_EQ(dialog.Folder(), tmp / "QM Series Exported files");
            dialog.reject();
        }
        EXPECT_FALSE(fs::exists(tmp / "QM Series Exported files"));
        CJpegExport dialog(Input(bgr, 352, 240), English, nullptr, std::string(), &p);
        dialog.OnExport();
        EXPECT_TRUE(fs::is_directory(dialog.Folder()));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(prompts.warned.empty());
    }
    {
        std::ofstream(tmp / "file") << "x";
        // HOME now names a regular file, so a folder beneath it cannot be made.
        setenv("HOME", (tmp / "file").c_str(), 1);
        RecordingPrompts prompts;
        const FOLDER_PROMPTS p = prompts.Get();
        CJpegExport dialog(Input(bgr, 352, 240), English, nullptr, std::string(), &p);
        // Opening the dialog alone warns nothing; the failure surfaces only when saving.
        EXPECT_TRUE(prompts.warned.empty());
        // Saving there says the folder cannot be made; the dialog stays for another folder.
        dialog.OnExport();
        EXPECT_EQ(prompts.warned, std::vector<std::string>{"Cannot create the folder."});
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    setenv("HOME", oldHome.c_str(), 1);
}

TEST(FolderPicker, TypedPathsAreCheckedAndOfferedForCreation)
{
    TempFolder tmp;
    RecordingPrompts prompts;
    CFolderPicker picker("Save as JPEG", "Save in", tmp.str(), "OK", "Cancel");
    picker.SetPrompts(prompts.Get());
    EXPECT_EQ(picker.windowTitle(), "Save as JPEG");
    EXPECT_EQ(picker.PathEdit()->text().toStdString(), tmp.str());
    Screenshot(picker, "folder_picker");

    picker.PathEdit()->clear();
    // The OK button follows the edit's text: one typed character enables it and deleting it
    // disables it again.
    QTest::keyClicks(picker.PathEdit(), "S");
    EXPECT_TRUE(picker.OkButton()->isEnabled());
    QTest::keyClick(picker.PathEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(picker.OkButton()->isEnabled());

    QSignalSpy finished(&picker, &QDialog::finished);
    picker.PathEdit()->setText("Snapshots");  // relative
    picker.OnOk();
    EXPECT_EQ(prompts.warned.back(), "The folder Snapshots is invalid. Please reenter.");
    const std::string target = tmp / "Snapshots/2013";
    picker.PathEdit()->setText(QString::fromStdString(target));
    // RecordingPrompts still answers false, so creation is declined, nothing is made and the
    // picker stays open.
    picker.OnOk();  // declined
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(fs::exists(target));

    prompts.answer = true;
    // Accepting creates both missing levels, and the picker closes accepted with the typed path.
    picker.OnOk();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.GetPath(), target);
    EXPECT_TRUE(fs::is_directory(target));
}

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QApplication is built, so widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and may remove the arguments it handles before Google
    // Test parses the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
