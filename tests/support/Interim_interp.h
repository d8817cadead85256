// Test view of the interim definitions in Interim_interp.cpp: the lines sent
// to the messages window and the message boxes asked for.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> InterimMessageLines();
void InterimClearMessages();
int InterimMessageBoxCount();
