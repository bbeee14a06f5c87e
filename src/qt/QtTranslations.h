// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QCoreApplication;
class QString;
class QTranslator;

namespace veldran {

// Qt's own texts (standard buttons, the file, font and input dialogs, message boxes) in
// Japanese whatever the system's language, from Qt's translations folder. Where Qt's Japanese
// catalogue is not installed, Qt's English stays. Call it before the first widget is made.
void loadQtTranslations(QCoreApplication& app);

// The same from `folder`: the translator installed (owned by `app`), or null when none was.
QTranslator* loadQtTranslations(QCoreApplication& app, const QString& folder);

}  // namespace veldran
