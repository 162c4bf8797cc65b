// The splash window: the picture of data/cfg/splash.bmp and the progress bar
// that the index load advances. It has no owner; the main window destroys it
// when it is first shown.
#pragma once

#include <QLabel>
#include <QWidget>

#include <string>

#include "app/progress_fill.h"

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    // Runs FormCreate: computes the data root and loads the picture; a picture
    // that cannot be loaded is reported and the splash shows without it.
    explicit TSplashForm(std::string data_root);

    void FormCreate();
    // Advances the bar by its step, redrawn at once.
    void Advance() { LMDProgressFill1->StepIt(); }

    QLabel* Image1;
    ProgressFill* LMDProgressFill1;

private:
    std::string data_root_;
};

// DataRoot: the folder of the real executable (links resolved) with a
// trailing separator, as the system's bytes.
std::string ExecutableDataRoot();
// Puts a window in the middle of the screen.
void CentreOnScreen(QWidget* window);
