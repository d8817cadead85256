// Interim help topics for linking the commands tests; goes when the help
// topics land.
int ShowHelpTopic(unsigned short) { return 1; }
