// What the native stand-in services record.
#pragma once
extern int gNativeMessageCount;
extern char gNativeLastMessage[512];
extern int gNativeVerbose;
