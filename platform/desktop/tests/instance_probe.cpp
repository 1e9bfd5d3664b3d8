// A second X client / second editor start for the desktop tests.
//   instance_probe instance <workspace> <title>  one editor start: a window
//       titled <title> that stays hidden until a restore request; a second
//       start that reached nobody also names the lock's holder
//   instance_probe window <title>                a shown window reporting its keys
//   instance_probe hotkeys <title>               a shown window that takes the
//       nudge keys (and reports the other keys it gets)
// Each prints one line per event on stdout and ends when stdin closes.
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/single_instance.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class KeyWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* e) override {
        Say(QStringLiteral("key %1 %2").arg(e->key()).arg(int(e->modifiers())));
    }
};

void QuitWhenStdinCloses(QApplication& app) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            notifier->setEnabled(false);
            app.quit();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);

    if (mode == QLatin1String("instance")) {
        qv::SingleInstance instance(args.value(2));
        if (!instance.isPrimary()) {
            Say(QStringLiteral("secondary answered=%1").arg(instance.requestAnswered() ? 1 : 0));
            if (!instance.requestAnswered())
                Say(QStringLiteral("holder %1 %2 this-machine=%3")
                        .arg(instance.holderHostName())
                        .arg(instance.holderPid())
                        .arg(instance.holderOnThisMachine() ? 1 : 0));
            return 0;
        }
        KeyWindow window;
        window.setWindowTitle(args.value(3));
        window.resize(300, 200);
        QObject::connect(&instance, &qv::SingleInstance::restoreRequested, &app, [&window] {
            qv::SingleInstance::RestoreWindow(&window);
            Say(QStringLiteral("restored visible=%1").arg(window.isVisible() ? 1 : 0));
        });
        QuitWhenStdinCloses(app);
        Say(QStringLiteral("primary"));
        return app.exec();
    }
    if (mode == QLatin1String("window")) {
        KeyWindow window;
        window.setWindowTitle(args.value(2));
        window.resize(300, 200);
        window.show();
        QuitWhenStdinCloses(app);
        QTimer::singleShot(0, &app, [] { Say(QStringLiteral("shown")); });
        return app.exec();
    }
    if (mode == QLatin1String("hotkeys")) {
        KeyWindow window;
        window.setWindowTitle(args.value(2));
        window.resize(300, 200);
        window.show();
        qv::GlobalHotKeys keys;
        const int n = keys.Register(&window);
        QObject::connect(&keys, &qv::GlobalHotKeys::hotKey, &app,
                         [](int m, int k) { Say(QStringLiteral("hotkey %1 %2").arg(m).arg(k)); });
        QuitWhenStdinCloses(app);
        Say(QStringLiteral("registered %1").arg(n));
        return app.exec();
    }
    return 2;
}
