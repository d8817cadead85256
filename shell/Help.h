// Help topics: the help viewer opened on a topic of the help file.
#pragma once

// Shows the help topic of a context id; returns 1 when the viewer opened.
int ShowHelpTopic(unsigned short context);
