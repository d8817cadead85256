// Help topics. The help viewer is not wired yet: asking for a topic says so
// in the messages window instead of doing nothing.
#include <windows.h>
#include <cstdio>
#include "shell/Help.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "resources/plovadlg.h"

int ShowHelpTopic(unsigned short context) {
    char format[128], line[160];
    if (LoadStringA(gResourceInstance, IDS_HELP_NOT_AVAILABLE, format, sizeof format) <= 0) return 0;
    snprintf(line, sizeof line, format, (int)context);
    ShowMessageLine(0, line);
    return 0;
}
