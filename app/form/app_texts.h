#pragma once
// Texts and names of the application shell that the window and the command line share.

#include <string_view>

namespace halvoris {

inline constexpr std::string_view kProgramMutexName = "MORV_Ovindale";
inline constexpr std::string_view kDuplicateRunCaption = "系统重复运行";
inline constexpr std::string_view kAlreadyRunning = "Halvoris企业版导库程序已经运行！";
// The window program's --help.
inline constexpr std::string_view kWindowHelp =
    "用法 / usage: halvoris [--help | --version]\n"
    "  打开导库程序的窗口；没有窗口时请用 halvoris-cli（见 halvoris-cli --help）。\n"
    "  opens the tool's window; without a display use halvoris-cli (see halvoris-cli --help).\n";
// Shown by the buttons while no kind is chosen.
inline constexpr std::string_view kChooseKind = "请选择您的企业类型";

}  // namespace halvoris
