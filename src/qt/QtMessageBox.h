// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

class QWidget;

namespace veldran {

class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(QWidget& parent) : parent_(parent) {}
    using MessageBox::show;
    // The detail as the box's informative text beneath the main one, the list behind its
    // button for details, in a box that scrolls; every text plain, whatever a file name holds.
    void show(const MessageText& message, const std::string& title) override;
    [[nodiscard]] Answer ask(const std::string& text, const std::string& title,
                             bool withCancel) override;

private:
    QWidget& parent_;
};

}  // namespace veldran
