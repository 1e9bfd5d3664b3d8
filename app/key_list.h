#pragma once

#include <QDialog>

class QTableWidget;

namespace qv {

class TForm1;

// The list of keys (F1): every command of the window that has keys, with
// them, and the nudge hot keys; closed by its button or Escape.
class KeyListDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyListDialog(const TForm1& window, QWidget* parent = nullptr);
    QTableWidget* Keys;
};

} // namespace qv
