#pragma once
// Registration of the window module's classes, called once by the start-up sequence.

// Registers the widget base, the window server and the widget set, in their fixed order.
void RegisterWindowClasses();
