// CPictureButton: a button drawn from five pictures cut from a strip
// (1 normal, 2 pressed or latched, 3 hover, 4 focused; 0 cut, never drawn).
// A toggle button is latched only by its parent (SetChecked); a click just
// emits clicked(). Until the pictures are loaded it is a plain push button.
#pragma once

#include <QImage>
#include <QPushButton>

class CDibImage;

class CPictureButton : public QPushButton {
    Q_OBJECT
public:
    enum Kind { Push = 0, Toggle = 1 };

    explicit CPictureButton(const QString& caption, QWidget* parent = nullptr);

    // Cuts image i at (x + map[i] * cellW, y) of the strip; false (and the
    // plain look kept) when a cell cannot be cut.
    bool SetImages(const int map[5], const CDibImage& strip, int x, int y, int cellW, int cellH);
    void SetKind(int kind);
    bool GetChecked() const;
    void SetChecked(bool checked);
    bool ImagesLoaded() const { return m_loaded; }
    // The picture index the button shows now.
    int CurrentImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_images[5];
    bool m_loaded = false;
    int m_kind = Push;
    bool m_checked = false;
    bool m_hover = false;
};
