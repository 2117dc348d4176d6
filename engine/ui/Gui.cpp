/*
 * Gathers the labels that registered drawers submit for one frame. Each late update empties the
 * list and calls the drawers in registration order; their Label calls refill it, and Labels hands
 * it out for drawing.
 */
#include "engine/ui/Gui.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"

namespace engine {

void Gui::Label(const Rect& position, std::string text, const GuiStyle& style) {
    if (World* w = World::Current())
        w->GetSystem<GuiSystem>().labels.push_back({position, std::move(text), style});
}

const std::vector<GuiLabel>& Gui::Labels() {
    // Gives the returned reference something that outlives the call when there is no world or no
    // pass yet.
    static const std::vector<GuiLabel> none;
    World* w = World::Current();
    GuiSystem* s = w ? w->FindSystem<GuiSystem>() : nullptr;
    return s ? s->labels : none;
}

void Gui::AddDrawer(GuiDrawer* drawer) {
    World* w = World::Current();
    if (!w || !drawer)
        return;
    auto& list = w->GetSystem<GuiSystem>().drawers;
    if (std::find(list.begin(), list.end(), drawer) == list.end())
        list.push_back(drawer);
}

void Gui::RemoveDrawer(GuiDrawer* drawer) {
    World* w = World::Current();
    GuiSystem* s = w ? w->FindSystem<GuiSystem>() : nullptr;
    if (s)
        std::erase(s->drawers, drawer);
}

void GuiSystem::OnLateUpdate(float) {
    labels.clear();
    // A drawer may disable itself or another one while drawing: walk a copy, skip the removed.
    const std::vector<GuiDrawer*> pass = drawers;
    for (GuiDrawer* d : pass) {
        // Compares pointers without touching the drawer, which may already be destroyed. A drawer
        // added during the pass is not in the copy and gets its first call in the next one.
        if (std::find(drawers.begin(), drawers.end(), d) == drawers.end())
            continue;
        try {
            d->OnGUI();
        } catch (const std::exception& e) {
            Log::Exception(e, "interface pass");
        } catch (...) {
            Log::Exception(std::current_exception(), "interface pass");
        }
    }
}

}  // namespace engine
