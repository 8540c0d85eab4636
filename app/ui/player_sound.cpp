// CPlayerDialog: the sound's volume and mute, remembered, applied to what
// the audio device plays (never to the clip's samples).
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"

void CPlayerDialog::SetVolumeCommand(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_volumePercent && m_volume->value() == percent)
        return;
    m_volumePercent = percent;
    CPlayerSettings().SetVolume(percent);
    if (m_volume->value() != percent)
        m_volume->setValue(percent);  // comes back here, unchanged
    ApplyVolume();
}

void CPlayerDialog::ToggleMuteCommand()
{
    m_muted = !m_muted;
    CPlayerSettings().SetMuted(m_muted);
    ApplyVolume();
}

void CPlayerDialog::ApplyVolume()
{
    m_audio->SetVolume(m_muted ? 0 : m_volumePercent);
    m_mute->setChecked(m_muted);
    m_mute->setIcon(style()->standardIcon(m_muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    m_mute->setToolTip(Text("TOOLTIP", "MUTE", "Mute (M)"));
    const QString volume = Text("TOOLTIP", "VOLUME", "Volume %1%").arg(m_volumePercent);
    m_volume->setToolTip(volume);
    m_volume->setAccessibleName(volume);
    m_mute->setAccessibleName(m_mute->toolTip());
}
