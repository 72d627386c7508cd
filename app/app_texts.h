#pragma once
// Texts and names of the application shell that the window and the command line share.

#include <string_view>

namespace halvoris {

inline constexpr std::string_view kProgramMutexName = "MORV_Ovindale";
inline constexpr std::string_view kDuplicateRunCaption = "系统重复运行";
inline constexpr std::string_view kAlreadyRunning = "Halvoris企业版导库程序已经运行！";
// Shown by the buttons while no kind is chosen.
inline constexpr std::string_view kChooseKind = "请选择您的企业类型";

}  // namespace halvoris
