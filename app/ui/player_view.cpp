// CPlayerDialog: the view of the frame. The window grows (the pane with
// it, the controls below it as the Part draws them), full screen, the View
// menu (proportions, zoom, adjustments), the zoom keys, the navigator and
// the zoom on the status line, and snapshots and prints "as shown".
#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "app/render/render_path.h"
#include "app/still/snapshot_picture.h"
#include "app/ui/adjust_panel.h"
#include "app/ui/dialog_units.h"
#include "app/ui/picture_button.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"
#include "app/ui/static_view.h"
#include "app/ui/view_control.h"

namespace {

// Calls fn(watched, event) for the events of the objects it watches; true eats one.
class CEventHook : public QObject {
public:
    // The hook's parent owns it, so it lives as long as the window.
    CEventHook(std::function<bool(QObject*, QEvent*)> fn, QObject* parent) : QObject(parent), m_fn(std::move(fn)) {}
    // When fn returns true, the event never reaches the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override { return m_fn(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_fn;
};

// Each entry holds the action's object name, its key in the VIEW section and its default text.
struct VIEW_ACTION {
    const char* name;
    const char* key;
    const char* def;
};
// Each entry's index is the aspect mode number: the mode actions pass i both to SetViewMode and to
// AspectMode.
constexpr VIEW_ACTION kModes[3] = {{"fill", "FILL", "Fill the pane"},
                                   {"trueAspect", "TRUEASPECT", "True proportions"},
                                   {"square", "SQUARE", "Square pixels"}};

}  // namespace

QString CPlayerDialog::ViewText(const char* key, const char* def)
{
    return QString::fromStdString(GetString("VIEW", key, def));
}

// This has to run after the client's controls have been created and placed. m_placed records their
// geometry here, and ArrangeControls moves everything from those places. The View menu is inserted
// before m_langMenu, so that menu must already exist.
void CPlayerDialog::BuildView()
{
    m_view = new CViewControl(m_core->Render(), [this] { Repaint(); }, this);
    m_view->SetMode(AspectMode(CPlayerSettings().ViewMode()));
    m_pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_pane, &CStaticView::Resized, this, [this] {
        Repaint();
        ShowViewStatus();
    });
    connect(m_pane, &CStaticView::ZoomRequested, m_view, &CViewControl::ZoomAt);
    connect(m_pane, &CStaticView::PanRequested, m_view, &CViewControl::PanBy);
    connect(m_pane, &CStaticView::DoubleClicked, this, &CPlayerDialog::ToggleFullScreen);
    connect(m_view, &CViewControl::Changed, this, &CPlayerDialog::ShowViewStatus);
    connect(m_pane, &CStaticView::AboutToPaint, this, &CPlayerDialog::ShowViewStatus);

    // The zoom on the status line's right end.
    m_zoomLabel = new QLabel(m_client);
    m_zoomLabel->setObjectName("zoom");
    m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const DLG_RECT z = DluToPixels({345, 409, 80, 10});
    m_zoomLabel->setGeometry(z.x, z.y, z.w, z.h);

    m_viewMenu = new QMenu(this);
    m_viewMenu->setObjectName("viewMenu");
    auto* bar = qobject_cast<QMenuBar*>(layout()->menuBar());
    bar->insertMenu(m_langMenu->menuAction(), m_viewMenu);
    // Actions are created without text; ApplyViewLanguage sets it by the object name registered in
    // m_viewActions.
    auto add = [this](const char* name, auto handler, QKeySequence key = {}, bool global = false) {
        QAction* a = m_viewMenu->addAction(QString());
        a->setObjectName(name);
        a->setShortcut(key);
        // The zoom keys are handled by the window (the keypad's belong to
        // the speed); the menu only shows them.
        a->setShortcutContext(global ? Qt::WindowShortcut : Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, handler);
        m_viewActions[name] = a;
        return a;
    };
    // A QActionGroup is exclusive by default, so checking one proportion unchecks the other two.
    auto* modes = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        QAction* a = add(kModes[i].name, [this, i] {
            CPlayerSettings().SetViewMode(i);
            m_view->SetMode(AspectMode(i));
        });
        a->setCheckable(true);
        // The mode came from the settings, so the menu opens with the saved choice checked.
        a->setChecked(int(m_view->Mode()) == i);
        modes->addAction(a);
    }
    m_viewMenu->addSeparator();
    add("zoomIn", [this] { m_view->ZoomIn(); }, QKeySequence(Qt::Key_Plus));
    add("zoomOut", [this] { m_view->ZoomOut(); }, QKeySequence(Qt::Key_Minus));
    add("zoomFit", [this] { m_view->ZoomFit(); }, QKeySequence(Qt::Key_0));
    add("oneToOne", [this] { m_view->OneToOne(); });
    m_viewMenu->addSeparator();
    QAction* full = add("fullScreen", [this] { ToggleFullScreen(); }, QKeySequence(Qt::Key_F11), true);
    full->setCheckable(true);
    // The panel is created the first time it is used and then only shown again. It starts from the
    // view's adjustments, and each change goes straight to CViewControl::SetAdjust.
    add("adjust", [this] {
        if (!m_adjustPanel) {
            m_adjustPanel = new CAdjustPanel([this](const char* k, const char* d) { return ViewText(k, d); }, this);
            m_adjustPanel->SetAdjust(m_view->Adjust());
            connect(m_adjustPanel, &CAdjustPanel::AdjustChanged, m_view, &CViewControl::SetAdjust);
        }
        m_adjustPanel->show();
        m_adjustPanel->raise();
    });
    // The window also holds the full-screen action, so F11 works while the menu is closed.
    addAction(full);

    // The window's keys before the focused control's: + - 0 of the main
    // keyboard zoom, Escape leaves full screen.
    auto* keys = new CEventHook([this](QObject*, QEvent* e) {
        return e->type() == QEvent::KeyPress && ViewKey(static_cast<QKeyEvent*>(e));
    }, this);
    installEventFilter(keys);
    // Only the direct children of m_client that take focus are hooked. The filter sees a key
    // before the focused control does, so that control cannot take the zoom keys.
    for (QObject* child : m_client->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(keys);
    // Returns false, so the client still handles its own resize after the controls are arranged.
    m_client->installEventFilter(new CEventHook([this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize)
            ArrangeControls();
        return false;
    }, this));
    // These are the places at the client's least size; ArrangeControls adds the growth to them.
    for (QObject* child : m_client->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            m_placed.push_back({w, w->geometry()});
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    ShowViewStatus();
}

// Does nothing before BuildView has created the menu.
void CPlayerDialog::ApplyViewLanguage()
{
    if (!m_viewMenu)
        return;
    m_viewMenu->setTitle(ViewText("MENU", "&View"));
    for (const VIEW_ACTION& m : kModes)
        m_viewActions[m.name]->setText(ViewText(m.key, m.def));
    m_viewActions["zoomIn"]->setText(ViewText("ZOOMIN", "Zoom in"));
    m_viewActions["zoomOut"]->setText(ViewText("ZOOMOUT", "Zoom out"));
    m_viewActions["zoomFit"]->setText(ViewText("ZOOMFIT", "Whole frame"));
    m_viewActions["oneToOne"]->setText(ViewText("ONETOONE", "1:1 (one sample per pixel)"));
    m_viewActions["fullScreen"]->setText(ViewText("FULLSCREEN", "Full screen"));
    m_viewActions["adjust"]->setText(ViewText("ADJUST", "Adjustments..."));
    if (m_adjustPanel)
        m_adjustPanel->ApplyLanguage();
    ShowViewStatus();
}

bool CPlayerDialog::ViewKey(QKeyEvent* event)
{
    // Shift is ignored, so a "+" typed with Shift still zooms. Keypad keys carry the keypad
    // modifier and go on to the speed keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier;
    // Escape is checked before the modifiers, and only in full screen; otherwise it is left to
    // others.
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        ToggleFullScreen();
        return true;
    }
    if (mods != Qt::NoModifier)  // keypad keys, Ctrl, Alt: someone else's
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    // The "=" key zooms in as well, so the key that carries "+" works without Shift.
    case Qt::Key_Equal:
        m_view->ZoomIn();
        return true;
    case Qt::Key_Minus:
        m_view->ZoomOut();
        return true;
    case Qt::Key_0:
        m_view->ZoomFit();
        return true;
    default:
        return false;
    }
}

void CPlayerDialog::ToggleFullScreen()
{
    // Entering full screen records whether the window was maximized and which visible controls
    // besides the pane to hide. ArrangeControls does the hiding. Leaving restores the least size,
    // the menu bar, the controls and then the earlier window state.
    m_fullScreen = !m_fullScreen;
    if (m_fullScreen) {
        m_wasMaximized = isMaximized();
        m_hiddenForFull.clear();
        for (const auto& [w, r] : m_placed)
            if (w != m_pane && w->isVisible())
                m_hiddenForFull.push_back(w);
        layout()->menuBar()->hide();
        // The least size is the window's, not the screen's (a small or HiDPI screen).
        m_leastClient = m_client->minimumSize();
        m_client->setMinimumSize(0, 0);
        showFullScreen();
    } else {
        m_client->setMinimumSize(m_leastClient);
        layout()->menuBar()->show();
        for (QWidget* w : m_hiddenForFull)
            w->show();
        m_hiddenForFull.clear();
        if (m_wasMaximized)
            showMaximized();
        else
            showNormal();
    }
    // Keeps the menu check right when full screen is toggled by a double click or Escape.
    m_viewActions["fullScreen"]->setChecked(m_fullScreen);
    ArrangeControls();
}

void CPlayerDialog::ArrangeControls()
{
    // m_placed is empty before BuildView, so nothing is moved then.
    if (m_placed.empty())
        return;
    if (m_fullScreen) {
        for (QWidget* w : m_hiddenForFull)
            w->hide();
        m_pane->setGeometry(m_client->rect());
        return;
    }
    // The pane takes the growth; the controls keep their places below it.
    const QSize base = m_leastClient.isValid() ? m_leastClient : m_client->minimumSize();
    // Growth is clamped at zero. For example, with a base of 640x480 and a client of 800x600, dw
    // is 160 and dh is 120. A pane placed at 10,10 with size 620x360 becomes 780x480, and a button
    // placed at y 400 moves to y 520.
    const int dw = std::max(0, m_client->width() - base.width()), dh = std::max(0, m_client->height() - base.height());
    for (const auto& [w, r] : m_placed) {
        if (w == m_pane)
            w->setGeometry(r.x(), r.y(), r.width() + dw, r.height() + dh);
        else
            w->move(r.x(), r.y() + dh);
    }
}

void CPlayerDialog::ShowViewStatus()
{
    // Called by signals that can fire before BuildView has finished.
    if (!m_view || !m_zoomLabel)
        return;
    VIEW_GEOMETRY g;
    VIEW_FRAME f;
    // With no frame to show, the zoom text, the navigator and panning are all cleared.
    if (!m_view->Geometry(&g, &f)) {
        m_zoomLabel->clear();
        m_pane->SetNavigator({}, 1.0);
        m_pane->SetPannable(false);
        return;
    }
    // Below 10x the zoom shows one decimal (2.5 gives "2.5"); from 10x up it shows none (12.3
    // gives "12").
    const QString zoom = QString::number(g.magnification, 'f', g.magnification < 10 ? 1 : 0);
    m_zoomLabel->setText(g.blocks ? ViewText("ZOOMBLOCKS", "%1x, blocks").arg(zoom)
                                  : ViewText("ZOOMSMOOTH", "%1x, smooth").arg(zoom));
    // The navigator shows the visible region only while zoomed; otherwise it gets an empty
    // rectangle.
    m_pane->SetNavigator(m_view->Zoomed() ? m_view->VisibleRegion() : QRectF(), f.aspect);
    m_pane->SetPannable(m_view->Zoomed());
}

// ---- as shown ---------------------------------------------------------------

bool CPlayerDialog::StillInputAsChosen(STILL_INPUT* input, std::vector<uint8_t>* held)
{
    // An unzoomed, unadjusted view shows the recorded frame, so no question is asked.
    if (!StillInput(input, held))
        return false;
    const VIEW_SETTINGS view = m_view->Settings();
    if (!m_view->Zoomed() && view.adjust.Neutral())
        return true;
    // The choice is -1 to cancel, 0 for as recorded and 1 for as shown. When m_askAsShown is set
    // it replaces the box and must return these codes.
    int choice = 0;
    if (m_askAsShown) {
        choice = m_askAsShown();
    } else {
        QMessageBox box(QMessageBox::Question, windowTitle(),
                        ViewText("ASKSHOWN", "The pane shows the frame zoomed or adjusted. Use the frame:"),
                        QMessageBox::Cancel, this);
        box.setObjectName("asShown");
        QPushButton* recorded = box.addButton(ViewText("ASRECORDED", "As recorded"), QMessageBox::AcceptRole);
        QPushButton* shown = box.addButton(ViewText("ASSHOWN", "As shown"), QMessageBox::AcceptRole);
        box.button(QMessageBox::Cancel)->setText(QString::fromStdString(GetString("JPEGPREVIEW", "CANCEL", "Cancel")));
        box.setDefaultButton(recorded);
        box.exec();
        // The Cancel button, or closing without a button, gives -1.
        choice = box.clickedButton() == shown ? 1 : box.clickedButton() == recorded ? 0 : -1;
    }
    if (choice < 0)
        return false;
    if (choice == 0)
        return true;
    return ShownStill(input, held);
}

bool CPlayerDialog::ShownStill(STILL_INPUT* input, std::vector<uint8_t>* held)
{
    VIEW_GEOMETRY g;
    VIEW_FRAME f;
    if (!m_view->Geometry(&g, &f))
        return false;
    const QImage pane = m_pane->PaneSnapshot();
    const PANE_RECT v = g.visible;
    // Fails when the pane has no snapshot or the visible region is empty.
    if (pane.isNull() || v.Width() <= 0 || v.Height() <= 0)
        return false;
    QImage shown = pane.copy(v.left, v.top, v.Width(), v.Height());
    // Larger pictures are scaled down to fit 1920x1080 with their proportions kept.
    if (shown.width() > 1920 || shown.height() > 1080)
        shown = shown.scaled(1920, 1080, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // The words: zoom, region of the recorded frame, every adjustment.
    const QRectF r = m_view->VisibleRegion();
    // crop is the number of rows of the recorded picture above the frame the view draws. It shifts
    // the y range into the whole picture's rows. For example, with a height of 576 and srcH of
    // 572, crop is 4. A region from top 0.5 to bottom 1.0 then reads y 290-575, and with srcW 720
    // a region from left 0.25 to right 0.75 reads x 180-539.
    const int crop = input->height - f.srcH;
    const VIEW_SETTINGS view = m_view->Settings();
    const QString words =
        ViewText("SHOWNNOTE", "As shown, not as recorded. Zoom %1x; region x %2-%3, y %4-%5 of %6 x %7; %8")
            .arg(QString::number(g.magnification, 'f', 2))
            .arg(int(std::floor(r.left() * f.srcW)))
            .arg(int(std::ceil(r.right() * f.srcW)) - 1)
            .arg(crop + int(std::floor(r.top() * f.srcH)))
            .arg(crop + int(std::ceil(r.bottom() * f.srcH)) - 1)
            .arg(input->width)
            .arg(input->height)
            .arg(DescribeAdjust(view.adjust, [this](const char* k, const char* d) { return ViewText(k, d); }));
    // The width is at least 480 and rounded down to an even number (721 gives 720). A narrower
    // picture is centred above the text.
    const int width = std::max(shown.width(), 480) & ~1;
    QFont font("DejaVu Sans");
    // The text scales with the width: 720 gives 12 pixels and 1920 gives 32, with 12 as the floor.
    font.setPixelSize(std::max(12, width / 60));
    const QFontMetrics metrics(font);
    const QRect textRect = metrics.boundingRect(QRect(0, 0, width - 16, 10000), Qt::TextWordWrap, words);
    // The picture, the text and a 16-pixel margin are added and rounded up to an even height
    // (405+40+16=461 gives 462). When IsFieldPictureSize holds for that size, two more rows keep
    // it even but make it a different size.
    int height = (shown.height() + textRect.height() + 16 + 1) & ~1;
    if (IsFieldPictureSize(width, height))
        height += 2;
    QImage out(width, height, QImage::Format_RGB888);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage((width - shown.width()) / 2, 0, shown);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, shown.height() + 8, width - 16, textRect.height()), Qt::TextWordWrap, words);
    p.end();
    // Top row first, B, G, R.
    held->assign(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uchar* s = out.constScanLine(y);
        uint8_t* d = held->data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x)
            d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
    }
    // From here input points into held; m_shownWords keeps the caption.
    input->held = held->data();
    input->width = width;
    input->height = height;
    input->format = PictureFormat::Bgr24;
    m_shownWords = words;
    return true;
}
