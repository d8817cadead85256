// Test support: raw Windows printers in the test prefix.
#include "support/RawPrinters.h"
#include <windows.h>
#include <winspool.h>

// Sets up and removes a raw printer whose output wine pipes into a file. The port's command is
// written to the registry first, so a printer left from an earlier run still gets the new path; if
// none opens, driver and printer are added.
bool AddRawTestPrinter(const char* name, const char* port, const std::string& unixPath) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    std::string command = "|cat > '" + unixPath + "'";
    // The + 1 stores the terminating zero, which REG_SZ data must include.
    RegSetValueExA(key, port, 0, REG_SZ, (const BYTE*)command.c_str(), (DWORD)command.size() + 1);
    RegCloseKey(key);
    HANDLE printer = nullptr;
    if (OpenPrinterA((char*)name, &printer, nullptr)) {
        ClosePrinter(printer);
        return true;
    }
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = (char*)"QM Raw Test Driver";
    driver.pDriverPath = (char*)"wineps.drv";
    driver.pDataFile = (char*)"generic.ppd";
    driver.pConfigFile = (char*)"wineps.drv";
    AddPrinterDriverExA(nullptr, 3, (BYTE*)&driver, APD_COPY_NEW_FILES);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = (char*)name;
    info.pPortName = (char*)port;
    info.pDriverName = driver.pName;
    info.pPrintProcessor = (char*)"WinPrint";
    info.pDatatype = (char*)"RAW";
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    printer = AddPrinterA(nullptr, 2, (BYTE*)&info);
    if (printer) ClosePrinter(printer);
    // The results of both add calls are not looked at; being able to open the printer by name
    // decides success.
    if (!OpenPrinterA((char*)name, &printer, nullptr)) return false;
    ClosePrinter(printer);
    return true;
}

void RemoveRawTestPrinter(const char* name) {
    HANDLE printer = nullptr;
    // DeletePrinter needs a handle opened with administrative access, which default access does
    // not give.
    PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA((char*)name, &printer, &access)) return;
    DeletePrinter(printer);
    ClosePrinter(printer);
}
