// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/AccessibilityBus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringView>
#include <QTimer>
#include <algorithm>

#include "qt/SurfaceWidget.h"

namespace veldran {

namespace {

// Qt's own names: its connection to the accessibility bus, the path under which its bridge
// serves every object ("<path>/<id>", the id of QAccessible::uniqueId), and the text interface.
const QString kBusConnection = QStringLiteral("a11y");
const QString kObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kTextInterface = QStringLiteral("org.a11y.atspi.Text");

using AttributeSet = QMap<QString, QString>;

QAccessibleInterface* objectAt(const QString& path) {
    if (!path.startsWith(kObjectsPath + u'/')) return nullptr;
    bool ok = false;
    const QAccessible::Id id = QStringView(path).mid(kObjectsPath.size() + 1).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// Qt's form of text attributes, "name:value;" each, as a set; a value may hold colons.
AttributeSet attributeSet(const QString& joined) {
    AttributeSet set;
    for (const QStringView pair : QStringView(joined).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(u':');
        if (colon > 0) set.insert(pair.left(colon).toString(), pair.mid(colon + 1).toString());
    }
    return set;
}

class TextFront final : public QDBusVirtualObject {
public:
    explicit TextFront(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), bridge_(bridge) {}

    [[nodiscard]] QString introspect(const QString& path) const override {
        return bridge_->introspect(path);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kTextInterface) {
            QAccessibleInterface* node = objectAt(message.path());
            QAccessibleTextInterface* text = node != nullptr ? node->textInterface() : nullptr;
            const QString member = message.member();
            if (text != nullptr && member == QLatin1String("GetRangeExtents"))
                return rangeExtents(*text, message, connection);
            if (text != nullptr && isGrid(*node)) {
                if (member == QLatin1String("GetAttributes") ||
                    member == QLatin1String("GetAttributeRun"))
                    return attributes(*text, message, connection);
                if (member == QLatin1String("GetAttributeValue"))
                    return attributeValue(*text, message, connection);
            }
        }
        return bridge_->handleMessage(message, connection);
    }

private:
    static bool isGrid(QAccessibleInterface& node) {
        return qobject_cast<SurfaceWidget*>(node.object()) != nullptr;
    }

    // (start, end, coordinate type): the bridge walks from start to end, both included.
    bool rangeExtents(QAccessibleTextInterface& text, const QDBusMessage& message,
                      const QDBusConnection& connection) {
        QList<QVariant> args = message.arguments();
        if (args.size() != 3) return bridge_->handleMessage(message, connection);
        const int length = text.characterCount();
        const int end = args[1].toInt();
        args[0] = std::clamp(args[0].toInt(), 0, length);
        args[1] = end == -1 ? length : std::clamp(end, 0, length);  // -1: to the end
        // A copy of a received message keeps its sender and serial, so the reply finds the caller.
        QDBusMessage clamped = message;
        clamped.setArguments(args);
        return bridge_->handleMessage(clamped, connection);
    }

    // (offset[, include defaults]) -> (attributes, start, end) of the run that holds the offset.
    static bool attributes(QAccessibleTextInterface& text, const QDBusMessage& message,
                           const QDBusConnection& connection) {
        if (message.arguments().isEmpty()) return false;
        int start = -1;
        int end = -1;
        const AttributeSet set =
            attributeSet(text.attributes(message.arguments()[0].toInt(), &start, &end));
        return connection.send(message.createReply({QVariant::fromValue(set), start, end}));
    }

    // (offset, name) -> the value, empty when the run has none of that name.
    static bool attributeValue(QAccessibleTextInterface& text, const QDBusMessage& message,
                               const QDBusConnection& connection) {
        if (message.arguments().size() != 2) return false;
        int start = -1;
        int end = -1;
        const AttributeSet set =
            attributeSet(text.attributes(message.arguments()[0].toInt(), &start, &end));
        return connection.send(message.createReply(set.value(message.arguments()[1].toString())));
    }

    QDBusVirtualObject* bridge_;
};

void putFrontBeforeBridge() {
    QDBusConnection bus(kBusConnection);
    if (!bus.isConnected()) return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kObjectsPath));
    if (bridge == nullptr || dynamic_cast<TextFront*>(bridge) != nullptr) return;
    bus.unregisterObject(kObjectsPath);
    auto* front = new TextFront(bridge);
    if (!bus.registerVirtualObject(kObjectsPath, front, QDBusConnection::SubPath)) {
        delete front;
        (void)bus.registerVirtualObject(kObjectsPath, bridge, QDBusConnection::SubPath);
    }
}

// The bridge says it is active just before it puts its objects on the bus.
class BridgeWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) QTimer::singleShot(0, QCoreApplication::instance(), putFrontBeforeBridge);
    }
};

}  // namespace

void guardAccessibilityBus() {
    static BridgeWatch watch;
    static const bool installed = [] {
        qDBusRegisterMetaType<AttributeSet>();
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    (void)installed;
    if (QAccessible::isActive()) watch.accessibilityActiveChanged(true);
}

}  // namespace veldran
