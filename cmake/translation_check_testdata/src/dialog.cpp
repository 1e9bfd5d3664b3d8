// A text the translation below has, and one it lacks.
#include <QCoreApplication>

QString Known() { return QCoreApplication::translate("Dialog", "保存"); }
QString Unknown() { return QCoreApplication::translate("Dialog", "取消"); }
