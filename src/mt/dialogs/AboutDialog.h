#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

#include <vector>

namespace lingwin::mt::dialogs {

// The engine's About box: its components with their versions.
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    // `directionCount` below zero leaves the count out.
    CAboutDialog(const std::vector<CComponentVersion>& components, int directionCount,
                 QWidget* parent = nullptr);
};

} // namespace lingwin::mt::dialogs
