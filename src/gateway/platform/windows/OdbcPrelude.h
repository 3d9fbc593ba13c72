#pragma once
// Windows' ODBC headers use the types of windows.h without including it.
#include <windows.h>
