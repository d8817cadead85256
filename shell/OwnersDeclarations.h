// What the commands, the printer definition list and the environment index
// use of other modules: their headers, and the few declarations of services
// that have no header of their own yet (TCP/IP printer services, the job
// queue's printer combo box, the RIP switch and file time comparison). Each
// moves to its owner's header once that exists.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dialogs/Dialogs.h"
#include "display/Display.h"
#include "output/Output.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"


// Help topics.
#include "shell/Help.h"

// Output: TCP/IP printers.
void ConvertIpAddressText(char* text, unsigned char* address, int toBinary);
int SplitIpAddressOctets(unsigned short* cells, const unsigned char* address);
int TestTcpIpPort(const char* addressText, int useOwnPort, int port, int recordIndex);

// Job queue: the printer combo box, the RIP switch, file times of one file.
extern HWND gJobQueueCombo;
void SwitchRipOff();
int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b);
