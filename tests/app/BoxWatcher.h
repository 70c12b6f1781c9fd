#pragma once
// Watches for the program's modal message boxes and dismisses each through the box's own widgets (a key
// sent to it or a click on its button), recording what it showed.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kv::test {

// What a test saw of one message box while it was open.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool centred = false;
    int width = 0;
    bool mainVisible = false; // whether the main window ("Main") was on screen meanwhile
    QString note; // whatever the test's own look at the moment recorded
};

// Watches for modal message boxes and dismisses each in the way the test planned (the plan's last way
// once it runs out), through the box itself: a key sent to it or a click on its button.
class BoxWatcher : public QObject {
public:
    // HeldEnter: the repeat of an Enter held down since before the box opened, then a click on OK if the
    // box is still open; the note says which ("held Enter kept it open").
    enum class Dismiss { Enter, Escape, ClickOk, HeldEnter };

    explicit BoxWatcher(QList<Dismiss> plan = {}, std::function<QString()> look = {})
        : m_plan(std::move(plan))
        , m_look(std::move(look))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::tick);
        m_timer.start(10);
    }

    QList<SeenBox> seen;

private:
    void tick()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenBox s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            s.buttons << b->text().remove(QLatin1Char('&'));
        const QRect screen = box->screen()->availableGeometry();
        s.centred = (box->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
        s.width = box->width();
        for (QWidget* w : QApplication::topLevelWidgets())
            s.mainVisible = s.mainVisible || (w->objectName() == QLatin1String("Main") && w->isVisible());
        if (m_look)
            s.note = m_look();
        seen << s;

        const Dismiss how = m_plan.isEmpty() ? Dismiss::ClickOk
            : m_plan.size() > 1              ? m_plan.takeFirst()
                                             : m_plan.first();
        switch (how) {
        case Dismiss::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Dismiss::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Dismiss::ClickOk:
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            break;
        case Dismiss::HeldEnter: {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &repeat);
            seen.last().note += box->isVisible() ? QStringLiteral("held Enter kept it open")
                                                 : QStringLiteral("held Enter closed it");
            if (box->isVisible())
                QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            break;
        }
        }
    }

    QTimer m_timer;
    QList<Dismiss> m_plan;
    std::function<QString()> m_look;
};

} // namespace kv::test
