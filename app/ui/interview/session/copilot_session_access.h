#pragma once

// What the live screen asks of the copilot view model that not every build of it offers yet:
// clearing the audio notice and the balance-exhausted flag once shown. Each uses the view
// model's member when it has one and does nothing otherwise (the screen then remembers that
// it showed the notice).
namespace copilot_access {

template <typename VM>
void clearAudioNotice(VM &vm)
{
    if constexpr (requires { vm.clearAudioNotice(); })
        vm.clearAudioNotice();
}

template <typename VM>
void clearBalanceExhausted(VM &vm)
{
    if constexpr (requires { vm.clearBalanceExhausted(); })
        vm.clearBalanceExhausted();
}

} // namespace copilot_access
