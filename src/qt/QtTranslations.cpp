// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

namespace veldran {

void loadQtTranslations(QCoreApplication& app) {
    loadQtTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator* loadQtTranslations(QCoreApplication& app, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the texts of every widget and dialog Qt draws; Qt's other catalogues belong
    // to modules the program does not use.
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) return nullptr;
    if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
    translator->setParent(&app);
    return translator.release();
}

}  // namespace veldran
