// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "platform/Platform.h"

class QWidget;

namespace veldran {

class QtDialogs final : public Dialogs {
public:
    QtDialogs(QWidget& parent, const FontStyle& font);

    void setFileDialogTitle(const std::string& title) override;
    void setFont(const FontStyle& font) override { font_ = font; }
    [[nodiscard]] FontStyle font() const override { return font_; }
    [[nodiscard]] std::optional<std::string> showOpen() override;
    [[nodiscard]] std::optional<std::string> showOpenToSave() override;
    [[nodiscard]] std::optional<std::string> showSave() override;
    [[nodiscard]] bool showFont() override;
    [[nodiscard]] std::string inputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultAnswer) override;

private:
    [[nodiscard]] std::optional<std::string> chosen(const QString& path);

    QWidget& parent_;
    QString fileTitle_;
    QString lastFolder_;  // a common dialog opens where it was last left
    FontStyle font_;
};

}  // namespace veldran
