#pragma once

#include <QWidget>

class QTimer;

namespace zarvic::gui {

// The borderless window shown while the package loads; closed one second after the main window
// is ready, by a click after that moment, by Escape at any time, and at once before any dialog
// (a message, the file dialog) is shown, so that it never covers one.
class SplashScreenForm : public QWidget
{
    Q_OBJECT
public:
    SplashScreenForm();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend void armSplashClose();
    QTimer* m_timer;
    bool m_armed = false;
};

// Creates and shows the splash window, painting it at once.
void showSplash();
// Closes the splash window now, when there is one. Safe to call at any time.
void closeSplash();
// Lets a click close the splash window and starts its one-second close timer.
void armSplashClose();
// The splash window while it exists (for tests).
SplashScreenForm* splashWindow();

} // namespace zarvic::gui
