// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <cstdint>
#include <new>
#include <span>

namespace veldran {

void QtClipboard::readText(const std::function<void(std::u16string_view)>& use) const {
    // While the program owns the clipboard this shares the text it put there: no copy.
    const QString text = QGuiApplication::clipboard()->text();
    use(std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                            static_cast<std::size_t>(text.size())));
}

void QtClipboard::readUtf8(const std::function<void(std::string_view)>& use) const {
    // Text the program put there as bytes is shared, not converted.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QByteArray text = data != nullptr && data->hasText()
                                ? data->data(QStringLiteral("text/plain"))
                                : QByteArray();
    use(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void QtClipboard::writeText(std::size_t maxUnits,
                            const std::function<std::size_t(std::span<char16_t>)>& fill) {
    if (maxUnits > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(QChar)) throw std::bad_alloc();
    QString text(static_cast<qsizetype>(maxUnits), Qt::Uninitialized);
    // Qt reports a failed allocation by throwing, where exceptions are on; be sure either way.
    if (text.size() != static_cast<qsizetype>(maxUnits) || (maxUnits > 0 && text.isNull())) {
        throw std::bad_alloc();
    }
    // The fresh block's pages are faulted in by the threads that fill it, side by side.
    const std::size_t written =
        fill(std::span<char16_t>(reinterpret_cast<char16_t*>(text.data()), maxUnits));
    // Shrinking keeps the block: no second copy of a large text.
    text.truncate(static_cast<qsizetype>(written));
    QGuiApplication::clipboard()->setText(text);
}

void QtClipboard::writeAsciiText(std::size_t maxChars,
                                 const std::function<std::size_t(std::span<char>)>& fill) {
    if (maxChars > static_cast<std::size_t>(PTRDIFF_MAX)) throw std::bad_alloc();
    QByteArray text(static_cast<qsizetype>(maxChars), Qt::Uninitialized);
    if (text.size() != static_cast<qsizetype>(maxChars) || (maxChars > 0 && text.isNull())) {
        throw std::bad_alloc();
    }
    const std::size_t written = fill(std::span<char>(text.data(), maxChars));
    text.truncate(static_cast<qsizetype>(written));
    // Kept as the bytes they are: UTF-8 for the clipboard's readers, a QString only for one
    // that asks for it.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace veldran
