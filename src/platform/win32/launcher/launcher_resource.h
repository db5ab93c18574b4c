// Resource numbers of uninst.exe, shared by its code and its resource script.
#pragma once

// String resource: the base name of the work folders under temp + "Uninstall\" (each run adds
// "." and a number).
#define JEV_WORK_FOLDER_STRING 1
