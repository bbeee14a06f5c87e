// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/AccessibilityBus.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QStringView>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <optional>

#include "qt/PanelRow.h"
#include "qt/SurfaceWidget.h"

namespace veldran {
namespace {

// One range of GetBoundedRanges: its offsets, its characters and a value no client reads.
struct TextRange {
    int start = 0;
    int end = 0;
    QString content;
};

// An object on the bus, as events name the application they come from.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

}  // namespace
}  // namespace veldran

Q_DECLARE_METATYPE(veldran::TextRange)
Q_DECLARE_METATYPE(veldran::ObjectReference)

namespace veldran {
namespace {

QDBusArgument& operator<<(QDBusArgument& out, const TextRange& range) {
    out.beginStructure();
    out << range.start << range.end << range.content << QDBusVariant(0);
    out.endStructure();
    return out;
}

QDBusArgument& operator<<(QDBusArgument& out, const ObjectReference& reference) {
    out.beginStructure();
    out << reference.service << reference.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ObjectReference& reference) {
    in.beginStructure();
    in >> reference.service >> reference.path;
    in.endStructure();
    return in;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TextRange& range) {
    QDBusVariant unused;
    in.beginStructure();
    in >> range.start >> range.end >> range.content >> unused;
    in.endStructure();
    return in;
}

// Qt's own names: its connection to the accessibility bus, the path under which its bridge
// serves every object ("<path>/<id>", the id of QAccessible::uniqueId), and the text interface.
const QString kBusConnection = QStringLiteral("a11y");
const QString kObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kTextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint kCheckMenuItemRole = 8;  // ATSPI_ROLE_CHECK_MENU_ITEM
constexpr uint kStaticRole = 116;       // ATSPI_ROLE_STATIC

using AttributeSet = QMap<QString, QString>;

// AT-SPI's numbers: clip types are bits (both is 3), coordinate types 0 screen, 1 window,
// 2 parent.
constexpr uint kClipMin = 1;
constexpr uint kClipMax = 2;
constexpr uint kCoordinatesOfWindow = 1;
constexpr uint kCoordinatesOfParent = 2;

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

class BusFront final : public QDBusVirtualObject {
public:
    explicit BusFront(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), bridge_(bridge) {}

    [[nodiscard]] QString introspect(const QString& path) const override {
        return bridge_->introspect(path);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == kAccessibleInterface) {
            std::optional<QVariant> answer;
            if (isCheckItem(message.path())) answer = checkItemRole(message.member());
            if (isDescribedPanel(message.path())) answer = describedPanelRole(message.member());
            if (answer) return connection.send(message.createReply(*answer));
        }
        if (message.interface() == kTextInterface) {
            QAccessibleInterface* node = objectAt(message.path());
            QAccessibleTextInterface* text = node != nullptr ? node->textInterface() : nullptr;
            const QString member = message.member();
            if (text != nullptr) {
                if (member == QLatin1String("GetRangeExtents"))
                    return rangeExtents(*text, message, connection);
                if (member == QLatin1String("GetBoundedRanges"))
                    return boundedRanges(*node, *text, message, connection);
                if (member == QLatin1String("GetCharacterAtOffset"))
                    return characterAtOffset(*text, message, connection);
                if (member == QLatin1String("GetStringAtOffset"))
                    return stringAtOffset(*text, message, connection);
                if (member == QLatin1String("ScrollSubstringTo") ||
                    member == QLatin1String("ScrollSubstringToPoint"))
                    return scrollSubstring(*text, message, connection);
            }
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
    // A menu item that can be checked, which Qt gives as a plain item with a "checked" state
    // while checked and nothing while not, so that a screen reader cannot tell it is off.
    static bool isCheckItem(const QString& path) {
        QAccessibleInterface* node = objectAt(path);
        const auto* action = node != nullptr ? qobject_cast<QAction*>(node->object()) : nullptr;
        return action != nullptr && action->isCheckable() && node->role() == QAccessible::MenuItem;
    }

    // A check item's role, by number, name and name in the user's language.
    static std::optional<QVariant> checkItemRole(const QString& member) {
        if (member == QLatin1String("GetRole")) return QVariant(kCheckMenuItemRole);
        if (member == QLatin1String("GetRoleName"))
            return QVariant(QStringLiteral("check menu item"));
        if (member == QLatin1String("GetLocalizedRoleName"))
            return QVariant(QCoreApplication::translate("QSpiAccessibleBridge", "check menu item"));
        return std::nullopt;
    }

    // A status panel that holds a bare number, whose description says what it is. A screen
    // reader speaks no description of a label, so such a panel is a static text instead.
    // Its own description: Qt gives a cut text's tool tip as the description of any other.
    static bool isDescribedPanel(const QString& path) {
        QAccessibleInterface* node = objectAt(path);
        const auto* panel = node != nullptr ? dynamic_cast<PanelLabel*>(node->object()) : nullptr;
        return panel != nullptr && !panel->accessibleDescription().isEmpty();
    }

    static std::optional<QVariant> describedPanelRole(const QString& member) {
        if (member == QLatin1String("GetRole")) return QVariant(kStaticRole);
        if (member == QLatin1String("GetRoleName")) return QVariant(QStringLiteral("static"));
        if (member == QLatin1String("GetLocalizedRoleName"))
            return QVariant(QCoreApplication::translate("QSpiAccessibleBridge", "static"));
        return std::nullopt;
    }

    // The grid or the hex pane, whose carets carry attributes of the program's own.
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

    // (x, y, width, height, coordinate type, x clip, y clip) -> the runs of characters of each
    // line whose boxes lie in the rectangle: any part of them without clipping, not over its
    // smaller edge with the smaller one clipped, not over its larger edge with that one, wholly
    // inside with both. The bridge cannot send the answer's type, so a client waited its whole
    // timeout for none.
    static bool boundedRanges(QAccessibleInterface& node, QAccessibleTextInterface& text,
                              const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> args = message.arguments();
        if (args.size() != 7) return false;
        const QPoint origin = coordinateOrigin(node, args[4].toUInt());
        const QRect bounds(args[0].toInt() + origin.x(), args[1].toInt() + origin.y(),
                           args[2].toInt(), args[3].toInt());
        const auto fits = [](int from, int size, int low, int high, uint clip) {
            if (size <= 0 || from >= high || from + size <= low) return false;
            if ((clip & kClipMin) != 0 && from < low) return false;
            return (clip & kClipMax) == 0 || from + size <= high;
        };
        QList<TextRange> ranges;
        const int count = text.characterCount();
        int start = -1;
        const auto close = [&](int end) {
            if (start >= 0) ranges.push_back({start, end, text.text(start, end)});
            start = -1;
        };
        for (int offset = 0; offset < count; ++offset) {
            const QRect box = text.characterRect(offset);
            const bool inside = fits(box.x(), box.width(), bounds.left(),
                                     bounds.left() + bounds.width(), args[5].toUInt()) &&
                                fits(box.y(), box.height(), bounds.top(),
                                     bounds.top() + bounds.height(), args[6].toUInt());
            if (!inside) {
                close(offset);
            } else if (start < 0) {
                start = offset;
            }
        }
        close(count);
        return connection.send(message.createReply(QVariant::fromValue(ranges)));
    }

    // Screen coordinates less this, for coordinates relative to the window or the parent.
    static QPoint coordinateOrigin(QAccessibleInterface& node, uint type) {
        QAccessibleInterface* base = nullptr;
        if (type == kCoordinatesOfParent) base = node.parent();
        if (type == kCoordinatesOfWindow) {
            for (base = node.parent(); base != nullptr; base = base->parent()) {
                const QAccessible::Role role = base->role();
                if (role == QAccessible::Window || role == QAccessible::Dialog) break;
            }
        }
        return base != nullptr ? base->rect().topLeft() : QPoint();
    }

    // (offset) -> the character there, 0 outside the text. The bridge answers with the first
    // byte of the character's UTF-8 form instead.
    static bool characterAtOffset(QAccessibleTextInterface& text, const QDBusMessage& message,
                                  const QDBusConnection& connection) {
        if (message.arguments().size() != 1) return false;
        const int offset = message.arguments()[0].toInt();
        int character = 0;
        if (offset >= 0 && offset < text.characterCount()) {
            const QString at = text.text(offset, std::min(offset + 2, text.characterCount()));
            if (!at.isEmpty())
                character = at.size() == 2 && at[0].isHighSurrogate() && at[1].isLowSurrogate()
                                ? static_cast<int>(QChar::surrogateToUcs4(at[0], at[1]))
                                : at[0].unicode();
        }
        return connection.send(message.createReply(character));
    }

    // (offset, granularity) -> (text, start, end) of the unit at the offset: the newer form of
    // GetTextAtOffset, which the bridge does not know.
    static bool stringAtOffset(QAccessibleTextInterface& text, const QDBusMessage& message,
                               const QDBusConnection& connection) {
        if (message.arguments().size() != 2) return false;
        static constexpr QAccessible::TextBoundaryType kByGranularity[] = {
            QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
            QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
        const uint granularity = message.arguments()[1].toUInt();
        int start = -1;
        int end = -1;
        QString found;
        if (granularity < std::size(kByGranularity))
            found = text.textAtOffset(message.arguments()[0].toInt(), kByGranularity[granularity],
                                      &start, &end);
        return connection.send(message.createReply({found, start, end}));
    }

    // (start, end, type[, x, y]) -> whether the characters are in view once scrolled there,
    // which the bridge does not know either.
    static bool scrollSubstring(QAccessibleTextInterface& text, const QDBusMessage& message,
                                const QDBusConnection& connection) {
        if (message.arguments().size() < 2) return false;
        const int start = message.arguments()[0].toInt();
        const int end = message.arguments()[1].toInt();
        const bool valid = start >= 0 && start <= end && end <= text.characterCount();
        if (valid) text.scrollToSubstring(start, end);
        return connection.send(message.createReply(valid));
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
    if (bridge == nullptr || dynamic_cast<BusFront*>(bridge) != nullptr) return;
    bus.unregisterObject(kObjectsPath);
    auto* front = new BusFront(bridge);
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
        qDBusRegisterMetaType<TextRange>();
        qDBusRegisterMetaType<ObjectReference>();
        qDBusRegisterMetaType<QList<TextRange>>();
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    (void)installed;
    if (QAccessible::isActive()) watch.accessibilityActiveChanged(true);
}

void tellDescriptionChanged(QObject* object, const QString& description) {
    QDBusConnection bus(kBusConnection);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    if (!bus.isConnected() || node == nullptr) return;
    // As the bridge sends every event: (kind, detail1, detail2, value, application).
    QDBusMessage event = QDBusMessage::createSignal(
        kObjectsPath + u'/' + QString::number(QAccessible::uniqueId(node)), kObjectEvents,
        QStringLiteral("PropertyChange"));
    event.setArguments(
        {QStringLiteral("accessible-description"), 0, 0,
         QVariant::fromValue(QDBusVariant(description)),
         QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(kRootPath)})});
    (void)bus.send(event);
}

bool accessibilityFrontInPlace() {
    const QDBusConnection bus(kBusConnection);
    return bus.isConnected() &&
           dynamic_cast<BusFront*>(bus.objectRegisteredAt(kObjectsPath)) != nullptr;
}

}  // namespace veldran
