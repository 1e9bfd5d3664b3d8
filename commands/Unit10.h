#pragma once

#include <QDialog>

namespace qv {

// An empty form created at start-up and never shown.
class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
};

} // namespace qv
