// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace veldran::test {

struct Event {
    enum class Kind {
        Resized,
        Closing,
        MouseMove,
        MouseDown,
        DoubleClick,
        SurfaceKeyDown,
        SurfaceKeyUp,
        Drop,
        SliderScroll,
        SliderChange,
        SliderKeyUp,
        TimerTick,
        MenuClick,
        Noticed,
        HexMouseMove,
        HexKeyDown,
        HexFocusOut,
        InspectorClosed,
    };
    Kind kind = Kind::Resized;
    int button = 0;  // also the key code
    int shift = 0;
    float x = 0;
    float y = 0;
    std::vector<std::string> files;
    MenuId menu = MenuId::Main;
    int index = 0;
};

class RecordingSink final : public WindowEvents {
public:
    void resized() override { add(of(Event::Kind::Resized)); }
    void closing() override { add(of(Event::Kind::Closing)); }
    void surfaceMouseMove(int button, int shift, float x, float y) override {
        add(of(Event::Kind::MouseMove, button, shift, x, y));
    }
    void surfaceMouseDown(int button, int shift, float x, float y) override {
        add(of(Event::Kind::MouseDown, button, shift, x, y));
    }
    void surfaceDoubleClick() override { add(of(Event::Kind::DoubleClick)); }
    void surfaceKeyDown(int keyCode, int shift) override {
        add(of(Event::Kind::SurfaceKeyDown, keyCode, shift));
    }
    void surfaceKeyUp(int keyCode, int shift) override {
        add(of(Event::Kind::SurfaceKeyUp, keyCode, shift));
    }
    void surfaceDrop(const std::vector<std::string>& files) override {
        Event e = of(Event::Kind::Drop);
        e.files = files;
        add(std::move(e));
    }
    void sliderScroll() override { add(of(Event::Kind::SliderScroll)); }
    void sliderChange() override { add(of(Event::Kind::SliderChange)); }
    void sliderKeyUp(int keyCode, int shift) override {
        add(of(Event::Kind::SliderKeyUp, keyCode, shift));
    }
    void loadTimerTick() override { add(of(Event::Kind::TimerTick)); }
    void noticed() override { add(of(Event::Kind::Noticed)); }
    void menuClick(MenuId menu, int index) override {
        Event e = of(Event::Kind::MenuClick);
        e.menu = menu;
        e.index = index;
        add(std::move(e));
    }
    void hexMouseMove(int button, int shift, float x, float y) override {
        add(of(Event::Kind::HexMouseMove, button, shift, x, y));
    }
    void hexKeyDown(int keyCode, int shift) override {
        add(of(Event::Kind::HexKeyDown, keyCode, shift));
    }
    void hexFocusOut() override { add(of(Event::Kind::HexFocusOut)); }
    void inspectorClosed() override { add(of(Event::Kind::InspectorClosed)); }

    [[nodiscard]] int count(Event::Kind kind) const {
        int n = 0;
        for (const Event& e : events) n += e.kind == kind ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::vector<Event> only(Event::Kind kind) const {
        std::vector<Event> picked;
        for (const Event& e : events)
            if (e.kind == kind) picked.push_back(e);
        return picked;
    }
    [[nodiscard]] std::vector<Event::Kind> kinds() const {
        std::vector<Event::Kind> all;
        for (const Event& e : events) all.push_back(e.kind);
        return all;
    }

    std::vector<Event> events;
    // What the program does on an event, once it is recorded.
    std::function<void(const Event&)> reply;

private:
    static Event of(Event::Kind kind, int button = 0, int shift = 0, float x = 0, float y = 0) {
        Event e;
        e.kind = kind;
        e.button = button;
        e.shift = shift;
        e.x = x;
        e.y = y;
        return e;
    }
    void add(Event e) {
        events.push_back(std::move(e));
        if (reply) reply(events.back());
    }
};

}  // namespace veldran::test
