// The printer set-up sheet of commands 39 (add), 40 (edit) and 41 (remove):
// one page that names a printer definition and chooses its maker, model and
// output port, over the definition list of shell/PrinterList. The actions
// take effect when their button is pressed; OK only asks about a name typed
// (or a definition changed) but not yet acted upon.
//
// The maker combo offers only "Marlo" and the port combo only the Windows
// printers and "None", while the list file also holds other makers and LPT
// or TCP/IP ports: a value that a combo cannot show is kept as it is unless
// the operator changes that combo.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentIndex.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <commctrl.h>
#include <prsht.h>
#include <initializer_list>
#include <string.h>

int32_t gEditPrinterType;   // the working printer type
int32_t gEditPrinterModel;  // the current model of that type
int32_t gEditPrinterPort;   // position of the working port in the full port list, plus 250

enum { kNameChars = 127, kReadChars = 255, kMaxPortItems = 10 + 1 };

// The open page's state (one sheet is open at a time).
static struct SetupPage {
    int command;           // CMD_ADD_PRINTER, CMD_EDIT_PRINTER or CMD_REMOVE_PRINTER
    int makerChanged;      // the operator chose a maker since the definition was shown
    int modelChanged;      // ... a model
    int portChanged;       // ... a port
    int modelType;         // printer type whose models the model combo lists
    uint8_t ipAddress[4];  // the TCP/IP rows: address, own-port switch, port number
    int32_t ownPort;
    int32_t portNumber;
} sPage;

// The model lists of the page by printer type: first model code and count
// (the display names are those of the definition list).
static const struct {
    int type;
    int firstModel;
    int count;
} kPageModels[] = {
    {PRINTER_NOVAJET, NOVA_CMYK_ONLY, 2}, // "CMYK only printers", "850C and similar"
    {PRINTER_MARLO, MARLO_L40, 2},        // "Marlo SPL40", "Marlo SPL45"
    {PRINTER_HP, HP_1000, 5},             // "1000 series" ... "other"
    {PRINTER_ROLAND, ROLAND_FJ500, 3},    // the FJ-500/400, FJ-740/540 and other models
};

static int FindPageModels(int type) {
    for (int i = 0; i < (int)(sizeof kPageModels / sizeof kPageModels[0]); i++)
        if (kPageModels[i].type == type) return i;
    return -1;
}

static HWND Item(HWND page, int id) {
    return GetDlgItem(page, id);
}

static int ComboIndex(HWND page, int id) {
    return (int)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
}

static int ComboCount(HWND page, int id) {
    return (int)SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0);
}

static void ComboText(HWND page, int id, char* text, int size) {
    text[0] = 0;
    int index = ComboIndex(page, id);
    if (index < 0) return;
    char item[kReadChars + 1] = "";
    if (SendDlgItemMessageA(page, id, CB_GETLBTEXTLEN, index, 0) <= kReadChars)
        SendDlgItemMessageA(page, id, CB_GETLBTEXT, index, (LPARAM)item);
    lstrcpynA(text, item, size);
}

// The printer name the page shows: the edit field (add) or the chosen item.
static void ReadPageName(HWND page, char* name, int size) {
    if (sPage.command == CMD_ADD_PRINTER) {
        if (!GetDlgItemTextA(page, IDC_PRINTER_NAME, name, size)) name[0] = 0;
    } else {
        ComboText(page, IDC_PRINTER_NAME, name, size);
    }
}

static PrinterDefinition* FindExactly(const char* name) {
    for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
        if (strcmp(node->name, name) == 0) return node;
    return nullptr;
}

static bool NameDefined(const char* name) {
    for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
        if (lstrcmpiA(node->name, name) == 0) return true;
    return false;
}

static int Ask(HWND page, UINT textId, UINT captionId, const char* extra, UINT type) {
    return ShowMessageBox(gResourceInstance, page ? GetParent(page) : gMainWindow, textId, captionId, extra,
                          type);
}

// ---- Port list -------------------------------------------------------------------

// The port combo: the port names of the printer settings (the installed
// Windows printers, listed afresh, at most ten) and "None".
static void FillPortCombo(HWND page) {
    HWND combo = Item(page, IDC_PRINTER_PORT);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    static char names[2 + 1 + kMaxWindowsPrinters + 1][256];
    int count = BuildPortNameList(names);
    for (int n = 0; n < count; n++) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)names[n]);
}

// The port combo's position of a port index; -1 when the combo cannot show it.
static int PortPosition(HWND page, int portIndex) {
    int windowsCount = ComboCount(page, IDC_PRINTER_PORT) - 1;
    if (portIndex == PORT_NONE) return windowsCount;
    int n = portIndex - PORT_WINDOWS_FIRST;
    return portIndex >= PORT_WINDOWS_FIRST && n < windowsCount ? n : -1;
}

// The port of combo position p: "None" after the Windows printers.
static void PortOfPosition(HWND page, int p, int32_t* portIndex, char* portName, int size) {
    int last = ComboCount(page, IDC_PRINTER_PORT) - 1;
    *portIndex = p >= last || p < 0 ? PORT_NONE : PORT_WINDOWS_FIRST + p;
    if (*portIndex == PORT_NONE)
        lstrcpynA(portName, "none", size);  // as the list file writes it
    else
        ComboText(page, IDC_PRINTER_PORT, portName, size);
}

// ---- Binding handlers -------------------------------------------------------------

int FillPrinterModelCombo(HWND page, ControlBinding*, int) {
    int type = gEditPrinterType;
    HWND combo = Item(page, IDC_PRINTER_MODEL);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    sPage.modelType = type;
    int list = FindPageModels(type);
    if (list < 0) return 1;
    for (int i = 0; i < kPageModels[list].count; i++) {
        char name[128];
        GetModelDisplayName(type, kPageModels[list].firstModel + i, name, sizeof name);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
    }
    int index = gEditPrinterModel - kPageModels[list].firstModel;
    SendMessageA(combo, CB_SETCURSEL, index >= 0 && index < kPageModels[list].count ? index : -1, 0);
    return 1;
}

// Shows a definition in the maker, model and port combos and its TCP/IP
// values in the page's rows; a value a combo cannot show leaves it empty.
static void ShowDefinition(HWND page, const PrinterDefinition* definition) {
    sPage.makerChanged = sPage.modelChanged = sPage.portChanged = 0;
    if (!definition) return;
    gEditPrinterType = definition->type;
    gEditPrinterModel = definition->model;
    SendDlgItemMessageA(page, IDC_PRINTER_MAKER, CB_SETCURSEL, definition->type == PRINTER_MARLO ? 0 : -1, 0);
    FillPrinterModelCombo(page, nullptr, 0);
    SendDlgItemMessageA(page, IDC_PRINTER_PORT, CB_SETCURSEL, PortPosition(page, definition->portIndex), 0);
    LoadPageTcpIpFields(definition);
}

int CheckNewPrinterName(HWND page, ControlBinding*, int) {
    char name[kReadChars + 2] = "";
    if (!GetDlgItemTextA(page, IDC_PRINTER_NAME, name, sizeof name)) name[0] = 0;
    if (strlen(name) > kNameChars) {
        Ask(page, IDS_VALUE_ABOVE_MAXIMUM, IDS_CAPTION_WARNING, nullptr, MB_ICONWARNING);
        name[kNameChars] = 0;
        SetDlgItemTextA(page, IDC_PRINTER_NAME, name);
    }
    if (NameDefined(name)) {
        Ask(page, IDS_PRINTER_NAME_EXISTS, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
        SetFocus(Item(page, IDC_PRINTER_NAME));
        return 0;
    }
    return 1;
}

int PrinterNameHandler(HWND page, ControlBinding* row, int phase) {
    if (phase != 1) return 1;
    if (sPage.command == CMD_ADD_PRINTER) return CheckNewPrinterName(page, row, phase);
    char name[kNameChars + 1];
    ComboText(page, IDC_PRINTER_NAME, name, sizeof name);
    ShowDefinition(page, FindExactly(name));
    return 1;
}

static int MakerHandler(HWND page, ControlBinding*, int phase) {
    if (phase != 1) return 1;
    sPage.makerChanged = 1;
    gEditPrinterType = ComboIndex(page, IDC_PRINTER_MAKER) == 0 ? PRINTER_MARLO : gEditPrinterType;
    int list = FindPageModels(gEditPrinterType);
    int working = GetPrinterModel(gEditPrinterType);
    gEditPrinterModel = working ? working : (list >= 0 ? kPageModels[list].firstModel : 0);
    FillPrinterModelCombo(page, nullptr, 0);
    if (ComboIndex(page, IDC_PRINTER_MODEL) < 0)
        SendDlgItemMessageA(page, IDC_PRINTER_MODEL, CB_SETCURSEL, 0, 0);
    return 1;
}

static int ModelHandler(HWND, ControlBinding*, int phase) {
    if (phase == 1) sPage.modelChanged = 1;
    return 1;
}

static int PortHandler(HWND, ControlBinding*, int phase) {
    if (phase == 1) sPage.portChanged = 1;
    return 1;
}

// The TCP/IP rows have no control on this page (no sheet offers a TCP/IP
// port): their values pass through unchanged, nothing is enabled or tested.
int OwnPortCheckHandler(HWND, ControlBinding*, int) {
    return 1;
}
int TestIpAddressHandler(HWND, ControlBinding*, int) {
    return 1;
}

void LoadPageTcpIpFields(const PrinterDefinition* definition) {
    memset(sPage.ipAddress, 0, sizeof sPage.ipAddress);
    sPage.ownPort = sPage.portNumber = 0;
    if (!definition) return;
    memcpy(sPage.ipAddress, definition->ipAddress, sizeof sPage.ipAddress);
    sPage.ownPort = definition->ownPort;
    sPage.portNumber = definition->portNumber;
}

void StorePageTcpIpFields(PrinterDefinition* definition) {
    memcpy(definition->ipAddress, sPage.ipAddress, sizeof sPage.ipAddress);
    definition->ownPort = sPage.ownPort;
    definition->portNumber = sPage.portNumber;
}

// ---- Actions ----------------------------------------------------------------------

int AddPrinterFromPage(HWND page) {
    PrinterDefinition record = {};
    char name[kReadChars + 1];
    if (!GetDlgItemTextA(page, IDC_PRINTER_NAME, name, sizeof name)) name[0] = 0;
    if (!name[0]) {
        Ask(page, IDS_PRINTER_NAME_MISSING, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
        return 0;
    }
    name[kNameChars] = 0;
    if (NameDefined(name)) {
        Ask(page, IDS_PRINTER_NAME_EXISTS, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
        return 0;
    }
    lstrcpynA(record.name, name, sizeof record.name);
    record.type = PRINTER_MARLO;
    int list = FindPageModels(record.type);
    int index = ComboIndex(page, IDC_PRINTER_MODEL);
    record.model = kPageModels[list].firstModel + (index >= 0 && index < kPageModels[list].count ? index : 0);
    PortOfPosition(page, ComboIndex(page, IDC_PRINTER_PORT), &record.portIndex, record.portName,
                   sizeof record.portName);
    StorePageTcpIpFields(&record);
    return AddPrinterDefinition(&record);
}

// The values the page gives a definition: each combo the operator did not
// change keeps the definition's own value.
static void PageValues(HWND page, const PrinterDefinition* definition, PrinterDefinition* values) {
    *values = *definition;
    if (sPage.makerChanged) {
        char maker[64];
        ComboText(page, IDC_PRINTER_MAKER, maker, sizeof maker);
        values->type = GetPrinterTypeByMaker(maker);
    }
    if (sPage.makerChanged || sPage.modelChanged) {
        char model[128];
        ComboText(page, IDC_PRINTER_MODEL, model, sizeof model);
        values->model = GetModelIdByName(model, values->type);
    }
    if (sPage.portChanged) {
        PortOfPosition(page, ComboIndex(page, IDC_PRINTER_PORT), &values->portIndex, values->portName,
                       sizeof values->portName);
        values->portTested = 0;
    }
    StorePageTcpIpFields(values);
}

static bool DefinitionsDiffer(const PrinterDefinition* a, const PrinterDefinition* b) {
    return a->type != b->type || a->model != b->model || a->portIndex != b->portIndex ||
           strcmp(a->portName, b->portName) != 0 || memcmp(a->ipAddress, b->ipAddress, 4) != 0 ||
           a->ownPort != b->ownPort || a->portNumber != b->portNumber;
}

int EditPrinterDefinition(HWND page) {
    char name[kNameChars + 1];
    ReadPageName(page, name, sizeof name);
    PrinterDefinition* definition = FindExactly(name);
    if (!definition) return 0;
    PrinterDefinition values;
    PageValues(page, definition, &values);
    if (!values.type || !values.model) return 0;  // a maker or model this list cannot name
    PrinterDefinition* next = definition->next;
    *definition = values;
    definition->next = next;
    sPage.makerChanged = sPage.modelChanged = sPage.portChanged = 0;
    // The current printer's definition changed: make the jobs use it.
    if (strcmp(QMPName, definition->name) == 0) SelectPrinterDefinition(QMPName, 0);
    return 1;
}

int RemoveSelectedPrinter(HWND page) {
    char name[kNameChars + 1];
    ReadPageName(page, name, sizeof name);
    if (!name[0] || !FindExactly(name)) return 0;
    RemovePrinterDefinition(name);
    HWND combo = Item(page, IDC_PRINTER_NAME);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)node->name);
    if (gPrinterDefinitions) {
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        PrinterNameHandler(page, nullptr, 1);
    }
    return 1;
}

int PrinterActionHandler(HWND page, ControlBinding*, int) {
    bool first = gPrinterDefinitions == nullptr;
    switch (sPage.command) {
        case CMD_EDIT_PRINTER:
            return EditPrinterDefinition(page);
        case CMD_REMOVE_PRINTER:
            return RemoveSelectedPrinter(page);
        default:
            break;
    }
    if (!AddPrinterFromPage(page)) return 0;
    if (first) {
        // The first printer becomes the current one.
        char name[kReadChars + 1];
        if (!GetDlgItemTextA(page, IDC_PRINTER_NAME, name, sizeof name)) name[0] = 0;
        name[kNameChars] = 0;
        char saved[sizeof QMPName];
        lstrcpynA(saved, QMPName, sizeof saved);
        if (SelectPrinterDefinition(name, 0))
            lstrcpynA(QMPName, name, sizeof QMPName);
        else
            lstrcpynA(QMPName, saved, sizeof QMPName);
    }
    SetDlgItemTextA(page, IDC_PRINTER_NAME, "");
    return 1;
}

void ConfirmPendingPrinterChange(HWND page) {
    if (sPage.command == CMD_REMOVE_PRINTER) return;
    char name[kReadChars + 1];
    ReadPageName(page, name, sizeof name);
    if (!name[0]) return;
    if (sPage.command == CMD_ADD_PRINTER) {
        name[kNameChars] = 0;
        if (NameDefined(name)) return;
        if (Ask(page, IDS_ADD_PRINTER_QUESTION, IDS_CAPTION_INFORMATION, name, MB_YESNO | MB_ICONQUESTION) ==
            IDYES)
            PrinterActionHandler(page, nullptr, 0);
        return;
    }
    PrinterDefinition* definition = FindExactly(name);
    if (!definition) return;
    PrinterDefinition values;
    PageValues(page, definition, &values);
    if (!DefinitionsDiffer(definition, &values)) return;
    if (Ask(page, IDS_CHANGE_PRINTER_QUESTION, IDS_CAPTION_INFORMATION, name, MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
        EditPrinterDefinition(page);
}

// ---- The page ---------------------------------------------------------------------

// Columns: control, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler. The TCP/IP rows have no control on the page; their values
// are the page's own (sPage).
static ControlBinding kSetupRows[] = {
    {IDC_PRINTER_NAME, BIND_KIND_EDIT, nullptr, nullptr, BIND_TEXT, 0, 0, -1, 128, PrinterNameHandler, 0,
     nullptr, 0},
    {IDC_PRINTER_MAKER, BIND_KIND_COMBO, nullptr, nullptr, 0, 0, 0, -1, 1, MakerHandler, 0, nullptr, 0},
    {IDC_PRINTER_MODEL, BIND_KIND_COMBO, nullptr, nullptr, 0, 0, 0, -1, 0, ModelHandler, 0, nullptr, 0},
    {IDC_PRINTER_PORT, BIND_KIND_COMBO, nullptr, nullptr, 0, 0, 0, -1, 10, PortHandler, 0, nullptr, 0},
    {IDC_PRINTER_ACTION, BIND_KIND_BUTTON, nullptr, nullptr, 0, 0, 0, -1, 0, PrinterActionHandler, 0, nullptr,
     0},
    {1208, BIND_KIND_EDIT, nullptr, nullptr, 0, 2, 1, 0, 255, nullptr, 0, nullptr, 0},
    {1209, BIND_KIND_EDIT, nullptr, nullptr, 0, 2, 1, 0, 255, nullptr, 0, nullptr, 0},
    {1210, BIND_KIND_EDIT, nullptr, nullptr, 0, 2, 1, 0, 255, nullptr, 0, nullptr, 0},
    {1211, BIND_KIND_EDIT, nullptr, nullptr, 0, 2, 1, 0, 255, nullptr, 0, nullptr, 0},
    {1212, BIND_KIND_CHECK, nullptr, nullptr, 0, 2, 1, 0, 1, OwnPortCheckHandler, 0, nullptr, 0},
    {1213, BIND_KIND_EDIT, nullptr, nullptr, 0, 4, 1, 0, 0, nullptr, 0, nullptr, 0},
    {1214, BIND_KIND_BUTTON, nullptr, nullptr, 0, 0, 0, -1, 0, TestIpAddressHandler, 0, nullptr, 0},
};
enum { kSetupRowCount = sizeof kSetupRows / sizeof kSetupRows[0] };

static UINT CommandWord(int command) {
    return command == CMD_EDIT_PRINTER     ? IDS_SETUP_WORD_EDIT
           : command == CMD_REMOVE_PRINTER ? IDS_SETUP_WORD_REMOVE
                                           : IDS_SETUP_WORD_ADD;
}

static UINT CommandTexts(int command) {
    return command == CMD_EDIT_PRINTER     ? IDS_SETUP_TEXTS_EDIT
           : command == CMD_REMOVE_PRINTER ? IDS_SETUP_TEXTS_REMOVE
                                           : IDS_SETUP_TEXTS_ADD;
}

static void OnSetupPageInit(HWND page, int command) {
    memset(&sPage, 0, sizeof sPage);
    sPage.command = command;
    UINT texts = CommandTexts(command);
    const DialogLabel labels[] = {
        {LABEL_CONTROL, 0, IDC_PRINTER_TEXT_TOP, (int32_t)texts},
        {LABEL_CONTROL, 0, IDC_PRINTER_TEXT_HINT, (int32_t)texts + 1},
        {LABEL_CONTROL, 0, IDC_PRINTER_LABEL_NAME, (int32_t)texts + 2},
        {LABEL_CONTROL, 0, IDC_PRINTER_LABEL_MAKER, IDS_SETUP_LABEL_MAKER},
        {LABEL_CONTROL, 0, IDC_PRINTER_LABEL_MODEL, IDS_SETUP_LABEL_MODEL},
        {LABEL_CONTROL, 0, IDC_PRINTER_LABEL_PORT, IDS_SETUP_LABEL_PORT},
        {LABEL_CONTROL, 0, IDC_PRINTER_ACTION, (int32_t)CommandWord(command)},
    };
    kSetupRows[0].kind = command == CMD_ADD_PRINTER ? BIND_KIND_EDIT : BIND_KIND_COMBO;
    BeginTableDialog(page, 142, labels, sizeof labels / sizeof labels[0], kSetupRows, kSetupRowCount, 1);
    PlaceDialog(GetParent(page));
    FillPortCombo(page);
    char maker[64];
    GetPrinterMakerName(PRINTER_MARLO, maker, sizeof maker);
    SendDlgItemMessageA(page, IDC_PRINTER_MAKER, CB_ADDSTRING, 0, (LPARAM)maker);

    PrinterDefinition* current = FindExactly(QMPName);
    if (!current) current = gPrinterDefinitions;
    if (command == CMD_ADD_PRINTER) {
        SendDlgItemMessageA(page, IDC_PRINTER_NAME, EM_LIMITTEXT, kReadChars, 0);
        SetDlgItemTextA(page, IDC_PRINTER_NAME, "");
        SendDlgItemMessageA(page, IDC_PRINTER_MAKER, CB_SETCURSEL, 0, 0);
        gEditPrinterType = PRINTER_MARLO;
        gEditPrinterModel = MarloModel;
        FillPrinterModelCombo(page, nullptr, 0);
        if (ComboIndex(page, IDC_PRINTER_MODEL) < 0)
            SendDlgItemMessageA(page, IDC_PRINTER_MODEL, CB_SETCURSEL, 0, 0);
        int position = gEditPrinterPort - 250 - 3;  // LPT1-LPT3 come first in the full list
        int count = ComboCount(page, IDC_PRINTER_PORT);
        SendDlgItemMessageA(page, IDC_PRINTER_PORT, CB_SETCURSEL,
                            position >= 0 && position < count ? position : count - 1, 0);
        LoadPageTcpIpFields(current);
    } else {
        int index = 0, selected = 0;
        for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next, index++) {
            SendDlgItemMessageA(page, IDC_PRINTER_NAME, CB_ADDSTRING, 0, (LPARAM)node->name);
            if (node == current) selected = index;
        }
        SendDlgItemMessageA(page, IDC_PRINTER_NAME, CB_SETCURSEL, current ? selected : -1, 0);
        ShowDefinition(page, current);
    }
    if (command == CMD_REMOVE_PRINTER)
        for (int id : {IDC_PRINTER_LABEL_MAKER, IDC_PRINTER_MAKER, IDC_PRINTER_LABEL_MODEL, IDC_PRINTER_MODEL,
                       IDC_PRINTER_LABEL_PORT, IDC_PRINTER_PORT})
            EnableWindow(Item(page, id), FALSE);
    SetFocus(Item(page, IDC_PRINTER_NAME));
}

static INT_PTR OnSetupPageNotify(HWND page, NMHDR* header) {
    switch (header->code) {
        case PSN_KILLACTIVE:
            SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_APPLY:
            ConfirmPendingPrinterChange(page);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP:
            HandleDialogCommand(page, MAKEWPARAM(4, PAGE_COMMAND_MARK), 0, kSetupRows, kSetupRowCount);
            return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK AddPrinterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnSetupPageInit(page, (int)((PROPSHEETPAGEA*)lParam)->lParam);
            return FALSE;
        case WM_COMMAND:
            // The add page's name is checked when the field loses the focus after a change.
            if (LOWORD(wParam) == IDC_PRINTER_NAME && sPage.command == CMD_ADD_PRINTER &&
                HIWORD(wParam) == EN_KILLFOCUS) {
                if (gChangedEditId == IDC_PRINTER_NAME) {
                    gChangedEditId = 0;
                    PrinterNameHandler(page, &kSetupRows[0], 1);
                }
                return TRUE;
            }
            HandleDialogCommand(page, wParam, lParam, kSetupRows, kSetupRowCount);
            return TRUE;
        case WM_NOTIFY:
            return OnSetupPageNotify(page, (NMHDR*)lParam);
    }
    return FALSE;
}

// ---- The sheet --------------------------------------------------------------------

// Runs the sheet once; false when comctl32 or its PropertySheetA is missing.
static bool RunSetupSheet(int command) {
    HMODULE library;
    PropertySheetFunction sheet = LoadPropertySheet(&library);
    if (!sheet) return false;
    char word[32] = "", printer[32] = "", title[72];
    LoadStringA(gResourceInstance, CommandWord(command), word, sizeof word);
    LoadStringA(gResourceInstance, IDS_SETUP_WORD_PRINTER, printer, sizeof printer);
    wsprintfA(title, "%s %s", word, printer);
    PROPSHEETPAGEA record = {};
    record.dwSize = sizeof record;
    record.dwFlags = PSP_USETITLE | PSP_HASHELP;
    record.hInstance = gResourceInstance;
    record.pszTemplate = MAKEINTRESOURCEA(command == CMD_ADD_PRINTER ? IDD_ADD_PRINTER : IDD_EDIT_PRINTER);
    record.pszTitle = title;
    record.pfnDlgProc = AddPrinterPageProc;
    record.lParam = command;
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = gMainWindow;
    header.hInstance = gResourceInstance;
    header.pszCaption = title;
    header.nPages = 1;
    header.ppsp = &record;
    if (sheet(&header) < 0) {
        char text[256];
        if (LoadStringA(gResourceInstance, IDS_PROPERTY_SHEET_ERROR, text, sizeof text) > 0)
            ShowMessageLine(0, text);
    }
    FreeLibrary(library);
    return true;
}

// The main window is gone (the program ends): no sheet is asked for again.
static bool ProgramEnding() {
    return gMainWindow && !IsWindow(gMainWindow);
}

void ShowPrinterSetupSheet(int command) {
    gEditPrinterType = Printer;
    gEditPrinterModel = GetPrinterModel(Printer);
    // LPT1-LPT3 keep 250-252; "None" follows the Windows printers; a port the
    // list lacks becomes LPT1.
    int port = LPT - 250;
    int windowsCount = gWindowsPrinterAtomCount < 10 ? gWindowsPrinterAtomCount : 10;
    int position = port <= 2 && port >= 0 ? port
                   : port == PORT_NONE    ? 3 + windowsCount
                   : port >= PORT_WINDOWS_FIRST && port - PORT_WINDOWS_FIRST < windowsCount
                       ? 3 + port - PORT_WINDOWS_FIRST
                       : 0;
    gEditPrinterPort = position + 250;
    if (!RunSetupSheet(command)) return;
    if (command == CMD_ADD_PRINTER) {
        while (!gPrinterDefinitions && !ProgramEnding()) {
            Ask(nullptr, IDS_ONE_PRINTER_REQUIRED, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
            if (ProgramEnding() || !RunSetupSheet(command)) break;
        }
    } else if (command == CMD_REMOVE_PRINTER && !gPrinterDefinitions) {
        Ask(nullptr, IDS_ONE_PRINTER_REQUIRED, IDS_CAPTION_INFORMATION, nullptr, MB_ICONINFORMATION);
        if (gMainWindow) PostMessageA(gMainWindow, WM_COMMAND, CMD_ADD_PRINTER, 0);
    }
}
