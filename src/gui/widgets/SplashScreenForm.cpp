/*
 * Keeps at most one splash window, held in a QPointer that Qt clears when the window, deleted on
 * close, goes away. showSplash creates and paints it. armSplashClose lets a click close it and
 * starts a one-second single-shot timer, and closeSplash removes it at once. closeSplash and
 * armSplashClose do nothing without a window, and showSplash does nothing when one exists.
 */
#include "gui/widgets/SplashScreenForm.h"

#include "core/learning/TrainingProcess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace zarvic::gui {
using namespace zarvic::core;

namespace {
QPointer<SplashScreenForm>& splash()
{
    static QPointer<SplashScreenForm> s;
    return s;
}
} // namespace

SplashScreenForm::SplashScreenForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashScreenForm"));
    setWindowTitle(tr("Заставка"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 443);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
}

void SplashScreenForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x00, 0x6f, 0xd8));
    gradient.setColorAt(1, QColor(0x0a, 0x2a, 0x5c));
    p.fillRect(rect(), gradient);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(34);
    title.setBold(true);
    p.setFont(title);
    // The title sits 40 pixels above centre, because cutting 80 pixels off the bottom moves the
    // rectangle's middle up; the subtitle sits 45 pixels below centre.
    p.drawText(rect().adjusted(0, 0, 0, -80), Qt::AlignCenter, QStringLiteral("Zarvic"));
    QFont sub = font();
    sub.setPointSize(13);
    p.setFont(sub);
    p.setPen(QColor(0xfe, 0x70, 0x10));
    p.drawText(rect().adjusted(0, 90, 0, 0), Qt::AlignCenter, tr("Загрузка содержимого…"));
}

void SplashScreenForm::mousePressEvent(QMouseEvent*)
{
    // Clicks close the window only after armSplashClose.
    if (m_armed)
        close();
}

void SplashScreenForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
}

void showSplash()
{
    if (splash())
        return;
    splash() = new SplashScreenForm;
    splash()->show();
    // Lets the new window paint before the caller continues.
    QApplication::processEvents();
}

void closeSplash()
{
    if (QPointer<SplashScreenForm> window = splash()) {
        // Cleared before closing, so splash() already reports no window while the close runs.
        splash() = nullptr;
        window->hide();
        window->close(); // deletes it
    }
}

void armSplashClose()
{
    if (!splash())
        return;
    splash()->m_armed = true;
    splash()->m_timer->start();
}

SplashScreenForm* splashWindow()
{
    return splash().data();
}

} // namespace zarvic::gui
