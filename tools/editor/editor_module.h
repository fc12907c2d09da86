#pragma once
// Registration of the editor widgets, called once by the start-up sequence between the model
// classes and the logic module.

// Registers the gizmo editors, the small editor widgets, the inspector, the object tree, the
// bounds editor and the charts in their fixed order.
void RegisterEditorModule();
