/*
 * Sits between a window's repaints and assistive technology. Changed tells at once when a second
 * has passed since the last tell, and otherwise arms the single-shot timer for the rest of that
 * second. TellNow cancels the timer and tells at once. Tell compares each widgetless child's name
 * and value with the record kept for its index, and raises an event only where they differ.
 */
#include "platform/ui/PartsSpeaker.h"

#include <QAccessible>
#include <QWidget>

CPartsSpeaker::CPartsSpeaker(QWidget* window) : m_window(window)
{
    m_pending.setSingleShot(true);
    // A coarse timer may fire a little early, and two tells would come closer than a second.
    m_pending.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_pending, &QTimer::timeout, [this] { Tell(); });
}

void CPartsSpeaker::Changed()
{
    // A tell is already due and will read the state as it is then, so this change needs no timer
    // of its own.
    if (m_pending.isActive())
        return;
    // Before the first tell the timer is invalid and counts as a full interval, so the first
    // change goes out at once; if the last tell was 300 ms ago, the timer waits 700 ms.
    const qint64 since = m_sinceTold.isValid() ? m_sinceTold.elapsed() : IntervalMs;
    if (since >= IntervalMs)
        Tell();
    else
        m_pending.start(int(IntervalMs - since));
}

void CPartsSpeaker::TellNow()
{
    m_pending.stop();
    Tell();
}

void CPartsSpeaker::Tell()
{
    // This restarts before the early returns, so the interval also runs from a tell that found no
    // listener.
    m_sinceTold.start();
    // Without assistive technology nobody listens, and nothing need be described.
    if (!m_window || !QAccessible::isActive())
        return;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.data());
    if (!window)
        return;
    const int count = window->childCount();
    m_told.resize(std::max<std::size_t>(m_told.size(), std::size_t(count)));
    for (int i = 0; i < count; ++i)
    {
        QAccessibleInterface* part = window->child(i);
        // A child window tells of its own changes.
        if (!part || part->object())
            continue;
        Told& told = m_told[std::size_t(i)];
        const QString name = part->text(QAccessible::Name);
        if (name != told.name)
        {
            told.name = name;
            QAccessibleEvent named(part, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            if (part->role() == QAccessible::Notification && !name.isEmpty())
            {
                QAccessibleEvent shown(part, QAccessible::ObjectShow);
                QAccessible::updateAccessibility(&shown);
            }
        }
        const QAccessibleValueInterface* valued = part->valueInterface();
        const QVariant value = valued ? valued->currentValue() : QVariant();
        if (value != told.value)
        {
            told.value = value;
            QAccessibleValueChangeEvent changed(part, value);
            QAccessible::updateAccessibility(&changed);
        }
    }
}
