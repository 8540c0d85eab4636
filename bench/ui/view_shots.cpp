// Screenshots of the view of the frame, for looking at (not a test): the
// window full screen, 8x zoom on the frame's top left corner with the
// navigator, and an adjusted frame. Writes PNGs into OUTDIR.
// Usage: qv-view-shots CLIP OUTDIR   (on a display, e.g. under xvfb-run
// with a window manager, at QT_SCALE_FACTOR=1 or 2)
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <string>

#include "app/render/view_geometry.h"
#include "app/ui/adjust_panel.h"
#include "app/ui/player_dialog.h"
#include "app/ui/static_view.h"
#include "app/ui/view_control.h"

namespace {

void Settle(int ms)
{
    QTest::qWait(ms);
}

bool Shot(QWidget& window, const std::string& path)
{
    QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QPixmap pixmap = screen->grabWindow(0);
    std::printf("%s: %d x %d (device pixel ratio %.1f), pane %d x %d\n", path.c_str(), pixmap.width(),
                pixmap.height(), pixmap.devicePixelRatio(), window.findChild<CStaticView*>()->width(),
                window.findChild<CStaticView*>()->height());
    return pixmap.save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv-view-shots CLIP OUTDIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string out = argv[2];
    CPlayerDialog dialog(QUORVEX_BUILD_DIR);
    dialog.Start();
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    dialog.OpenCurrentPath(argv[1]);
    Settle(1500);
    dialog.PauseCommand();
    Settle(500);
    bool ok = Shot(dialog, out + "/1-window.png");

    dialog.ToggleFullScreen();
    Settle(1000);
    ok &= Shot(dialog, out + "/2-full-screen.png");

    // 8 pixels per sample on the top left corner: blocks and the navigator.
    CViewControl* view = dialog.View();
    view->ZoomFit();
    VIEW_GEOMETRY g;
    VIEW_FRAME f;
    if (view->Geometry(&g, &f)) {
        view->ZoomAt(8.0 / g.magnification, QPointF(g.x, g.y));
        view->PanBy(1e6, 1e6);
    }
    Settle(700);
    ok &= Shot(dialog, out + "/3-zoom8-corner.png");

    view->ZoomFit();
    DISPLAY_ADJUST a;
    a.brightness = 25;
    a.contrast = 140;
    a.gamma = 130;
    a.saturation = 200;
    a.deinterlace = DisplayDeinterlace::Blend;
    view->SetAdjust(a);
    Settle(700);
    ok &= Shot(dialog, out + "/4-adjusted.png");

    // The still "as shown" as snapshots and prints get it, words included.
    view->ZoomAt(2.0, QPointF(300, 200));
    Settle(500);
    dialog.SetAsShownChooser([] { return 1; });
    STILL_INPUT still;
    std::vector<uint8_t> bytes;
    if (dialog.StillInputAsChosen(&still, &bytes) && still.format == PictureFormat::Bgr24) {
        QImage image(still.width, still.height, QImage::Format_RGB888);
        for (int y = 0; y < still.height; ++y)
            for (int x = 0; x < still.width; ++x) {
                const uint8_t* p = still.held + (size_t(y) * still.width + x) * 3;
                image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        ok &= image.save(QString::fromStdString(out + "/6-still-as-shown.png"));
    }
    view->ZoomFit();

    dialog.ToggleFullScreen();
    Settle(700);
    dialog.findChild<QAction*>("adjust")->trigger();
    dialog.AdjustPanel()->SetAdjust(a);
    dialog.AdjustPanel()->move(dialog.geometry().topRight() + QPoint(10, 0));
    Settle(700);
    ok &= Shot(dialog, out + "/5-window-adjust-panel.png");
    dialog.RequestShutdown(QDialog::Accepted);
    return ok ? 0 : 1;
}
