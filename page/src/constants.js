// Time for the exit bar to fill once it has started.
export const HOLD_TO_EXIT_MS = 2000;
// Time between a press and the start of the fill (the bar starts at once on macOS).
export const HOLD_START_DELAY_MS = 250;
// Lifetime of a diagnostic pill; its fade animation lasts as long.
export const PILL_LIFETIME_MS = 2000;
export const MAX_PILLS = 8;
