// Interim Windows printer list rebuild (keeps the list as it is), for linking
// the settings tests; goes when the output module's lands.
void ListWindowsPrinters() {}
