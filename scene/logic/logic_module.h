#pragma once
// Registration of the logic module's classes, called once by the start-up sequence before the
// scene module (their base, JAnimation, is linked to them when it registers).

// Registers the logic tracks, the variable and the path movement track in their fixed order.
void RegisterLogicModule();
