/*
 * Drives the real window as a user would and reads back what it shows, finding every object
 * through the harness by object name. typeInto replaces a field's content by clicking it, focusing
 * it and typing over a full selection. waitForText polls until the named object is both visible
 * and shows the expected text.
 */
#pragma once

#include "WindowHarness.h"

#include <QQmlProperty>
#include <QTest>
#include <QtTest/qtestkeyboard.h>
#include <gtest/gtest.h>

namespace velmora::testing {

// Small user actions on the real window, by object name.
inline void typeInto(WindowHarness& h, const QString& field, const QString& text)
{
    QQuickItem* item = h.item(field);
    ASSERT_NE(item, nullptr) << "no field " << field.toStdString();
    ASSERT_TRUE(h.clickItem(item));
    item->forceActiveFocus();
    QMetaObject::invokeMethod(item, "selectAll");
    // Typing over the selection replaces it. With nothing to type, one Backspace deletes the
    // selection, so the field ends up empty.
    if (text.isEmpty())
        QTest::keyClick(h.window(), Qt::Key_Backspace);
    else
        for (const QChar c : text)
            QTest::keyClick(h.window(), c.toLatin1());
    WindowHarness::settle(20);
}

inline QString textOf(WindowHarness& h, const QString& name)
{
    return QQmlProperty::read(h.find(name), "text").toString();
}

inline bool shown(WindowHarness& h, const QString& name)
{
    QObject* object = h.find(name);
    // A QQuickItem answers with isVisible, which also counts its parents' visibility. Anything
    // else, such as a popup, is asked for its visible property, and a null object gives false.
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return item->isVisible();
    return object && QQmlProperty::read(object, "visible").toBool(); // a popup
}

inline bool waitForText(WindowHarness& h, const QString& name, const QString& text, int timeoutMs = 10000)
{
    return WindowHarness::waitFor([&] { return shown(h, name) && textOf(h, name) == text; }, timeoutMs);
}

} // namespace velmora::testing
