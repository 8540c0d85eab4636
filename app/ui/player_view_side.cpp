// CPlayerDialog as the engine's view: texts, notices, the transport, the
// slider and the panel, each completed on the window's thread.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

#include "app/ui/gui_call_queue.h"
#include "app/ui/picture_button.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "app/ui/searching_dialog.h"
#include "app/ui/static_view.h"

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string CPlayerDialog::GetString(const std::string& section, const std::string& key,
                                     const std::string& def)
{
    std::lock_guard<std::mutex> lk(m_iniMutex);
    return m_ini.GetString(section, key, def);
}

void CPlayerDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    OnGui([&] {
        ++m_noticeDepth;
        QMessageBox box(caption.empty() ? QMessageBox::Critical : QMessageBox::Information,
                        caption.empty() ? QString("Error") : Qs(caption), Qs(text), QMessageBox::Ok, this);
        box.setObjectName("notice");
        box.exec();
        --m_noticeDepth;
    });
}

void CPlayerDialog::ShowTransport(TransportState state)
{
    OnGui([&] {
        m_buttons[IDC_PLAY]->SetChecked(state == TransportState::Playing);
        m_buttons[IDC_PAUSE]->SetChecked(state == TransportState::Paused);
        ShowFrameNumber();
        // The menu's keys (Ctrl+G) follow the clip without the menu opening.
        UpdateMenuEnabling();
    });
}

void CPlayerDialog::ShowSliderPosition(int percent)
{
    OnGui([&] { m_slider->SetPos(percent); });
}

void CPlayerDialog::ShowStepSliderPosition(int percent, const std::function<bool()>& take)
{
    OnGui([&] {
        if (take())
            m_slider->SetPos(percent);
    });
}

void CPlayerDialog::EnableWatermarkCheck(bool enable)
{
    OnGui([&] { m_watermark->setEnabled(enable); });
}

void CPlayerDialog::ShowSearching(bool show)
{
    OnGui([&] { m_searching->ShowOver(show); });
}

void CPlayerDialog::ShowPanelFields(const PANEL_UPDATE& update)
{
    OnGui([&] {
        // The panel's texts as they are now: an update that waited here
        // behind a newer one (another thread's) never writes older texts.
        const PANEL_TEXTS now = m_core->InfoPanel().Texts();
        const std::pair<unsigned, std::pair<int, const std::string*>> fields[] = {
            {PANEL_CAMERA, {IDC_CAMERA, &now.camera}},
            {PANEL_MODE, {IDC_MODE, &now.mode}},
            {PANEL_STANDARD, {IDC_STANDARD, &now.standard}},
            {PANEL_FILE_NAME, {IDC_FILE_NAME, &now.fileName}},
            {PANEL_TIME, {IDC_TIME, &now.time}},
        };
        for (const auto& [bit, field] : fields) {
            if (!update.Changed(bit))
                continue;
            if (bit == PANEL_FILE_NAME)
                ShowClipName(Qs(*field.second));
            else
                Label(field.first)->setText(Qs(*field.second));
        }
        // The texts as shown, for printing and snapshots.
        PANEL_TEXTS& t = m_panelTexts;
        if (update.Changed(PANEL_CAMERA))
            t.camera = now.camera;
        if (update.Changed(PANEL_MODE))
            t.mode = now.mode;
        if (update.Changed(PANEL_TIME))
            t.time = now.time;
    });
}

void CPlayerDialog::PaneChanged()
{
    // Never blocks: one repaint is queued until the window has taken it.
    if (m_paneUpdatePending.exchange(true))
        return;
    m_calls->Post([this] {
        m_paneUpdatePending = false;
        m_pane->UpdateChanged();
        ShowFrameNumber();
    });
}
