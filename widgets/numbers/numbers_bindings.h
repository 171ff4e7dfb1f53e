// Lua bindings of the number texts: "ChipConverter" (static ConvertTo, ConvertFrom,
// ConvertToWithComma, ConvertToWithFirstTwo, New, the variable units as a list of one-letter
// texts), "NumberScrollTx" on Engine.MonoBehaviour (NumberScrollChange, NumberScrollChange2,
// ClearScrollMap, StopTargetTextScroll, SpliteNumber, GetFigure, HelpGetMilliseconds,
// GetStringLengthInText) and "TextSP" on Engine.UI.Text (ToGoalValue, isRunning). Wrong argument
// lists raise the Lua errors the scripts know ("invalid arguments to method:
// ChipConverter.ConvertTo"); a text that holds no number raises its format error. Main thread
// only; callbacks are Lua functions kept by the roll until it ends.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterChipConverter(bridge::Binder& binder);
void RegisterNumberScrollTx(bridge::Binder& binder);
void RegisterTextSP(bridge::Binder& binder);

}  // namespace widgets
