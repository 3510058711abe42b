// The simulator as tests and the runner see it: its one instance, its datarefs, the local
// frame and the record of what the plug-ins did. Plug-in loading is in SimulatorPlugins.cpp,
// keys and frames in SimulatorTime.cpp.
#include "Simulator.h"

#include <algorithm>
#include <string>
#include <vector>

#include "SimulatorState.h"

namespace standin {

// --- The simulator -------------------------------------------------------------------------

Simulator& Simulator::instance() {
    // Never destroyed: plug-in libraries may still be mapped when static destructors run.
    static Simulator* simulator = new Simulator;
    return *simulator;
}

// The simulator alone owns its State, through a plain pointer that lets the header leave the type
// incomplete.
Simulator::Simulator() : state_(new State) {}
Simulator::~Simulator() {
    delete state_;
}

// Entries of unloaded plug-ins stay in the table, so the loaded flag decides, not whether the
// table is empty. The check covers every entry before restart() runs, so a refused reset changes
// nothing.
void Simulator::reset() {
    for (const auto& [handle, plugin] : state_->plugins) {
        if (plugin.loaded) {
            throw StandinError("cannot reset while plug-in " + state_->label(handle) +
                               " is loaded");
        }
    }
    state_->restart();
}

// --- Datarefs ------------------------------------------------------------------------------

DataType Simulator::typeOf(const std::string& name) const {
    return state_->byName(name).type;
}

double Simulator::readDouble(const std::string& name) const {
    const State::DataRef& entry = state_->byName(name);
    switch (entry.type) {
        case DataType::Double:
            return entry.doubleValue;
        case DataType::Float:
            return entry.floatValue;
        // Leaves the switch for the throw below. With no default label, a compiler can warn when a
        // new DataType is not handled here.
        case DataType::IntArray:
            break;
    }
    throw StandinError("dataref " + name + " is an int array, not a number");
}

std::vector<int> Simulator::readInts(const std::string& name) const {
    const State::DataRef& entry = state_->byName(name);
    if (entry.type != DataType::IntArray) {
        throw StandinError("dataref " + name + " is not an int array");
    }
    return entry.ints;
}

void Simulator::writeDouble(const std::string& name, double value) {
    State::DataRef& entry = state_->byName(name);
    switch (entry.type) {
        case DataType::Double:
            entry.doubleValue = value;
            return;
        case DataType::Float:
            // Narrowed to what the dataref can hold: 0.1 written here reads back through
            // readDouble as about 0.1000000015.
            entry.floatValue = static_cast<float>(value);
            return;
        case DataType::IntArray:
            break;
    }
    throw StandinError("dataref " + name + " is an int array, not a number");
}

void Simulator::writeInts(const std::string& name, const std::vector<int>& values) {
    State::DataRef& entry = state_->byName(name);
    if (entry.type != DataType::IntArray) {
        throw StandinError("dataref " + name + " is not an int array");
    }
    // Checked before the copy, so a list that is too long writes nothing rather than part of
    // itself.
    if (values.size() > entry.ints.size()) {
        throw StandinError("dataref " + name + " holds " + std::to_string(entry.size) +
                           " ints, not " + std::to_string(values.size()));
    }
    // A shorter list replaces only the leading elements: {1} sets element 0 and leaves the others
    // as they were, and an empty list changes nothing.
    std::copy(values.begin(), values.end(), entry.ints.begin());
}

AircraftState Simulator::aircraft() const {
    const State& s = *state_;
    AircraftState state;
    // The value members are read directly, without the type check of readDouble, so these six
    // datarefs must stay Double and the three angles Float.
    state.latitude = s.byName(kLatitude).doubleValue;
    state.longitude = s.byName(kLongitude).doubleValue;
    state.elevation = s.byName(kElevation).doubleValue;
    state.localX = s.byName(kLocalX).doubleValue;
    state.localY = s.byName(kLocalY).doubleValue;
    state.localZ = s.byName(kLocalZ).doubleValue;
    state.theta = s.byName(kTheta).floatValue;
    state.phi = s.byName(kPhi).floatValue;
    state.psi = s.byName(kPsi).floatValue;
    return state;
}

void Simulator::placeAircraft(double latitude, double longitude, double elevation, float heading) {
    state_->place(latitude, longitude, elevation, heading);
}

// --- The local frame -----------------------------------------------------------------------

void Simulator::worldToLocal(double latitude, double longitude, double elevation, double& x,
                             double& y, double& z) const {
    state_->frame.toLocal(latitude, longitude, elevation, x, y, z);
}

void Simulator::localToWorld(double x, double y, double z, double& latitude, double& longitude,
                             double& elevation) const {
    state_->frame.toWorld(x, y, z, latitude, longitude, elevation);
}

void Simulator::setReferencePoint(double latitude, double longitude) {
    State& s = *state_;
    // The order matters. The geographic position is first brought up to date from the local
    // coordinates while the old frame still gives them meaning; then the frame is replaced, and
    // the local coordinates are worked out anew. With the frame replaced first, the old x, y and z
    // would be read against the new origin and the aircraft would jump.
    s.deriveGeographic();
    s.frame = LocalFrame(latitude, longitude);
    s.deriveLocal();
}

// --- What the plug-ins did -----------------------------------------------------------------

const std::vector<Call>& Simulator::journal() const {
    // This is the live record, not a copy: it grows with later plug-in calls and empties on
    // clearJournal(). Take a copy to compare before and after.
    return state_->journal;
}
void Simulator::clearJournal() {
    state_->journal.clear();
}

// Returns copies, which outlive clearJournal() and reset(). The name must match exactly, and a
// function that was not called gives an empty list.
std::vector<Call> Simulator::callsTo(const std::string& function) const {
    std::vector<Call> calls;
    for (const Call& call : state_->journal) {
        if (call.function == function) {
            calls.push_back(call);
        }
    }
    return calls;
}

const std::vector<std::string>& Simulator::faults() const {
    return state_->faults;
}
void Simulator::clearFaults() {
    state_->faults.clear();
}

void Simulator::throwFrom(const std::string& function, int count) {
    // Counts add up: asking for 1 and then 2 failures of one function leaves 3 pending if none was
    // used in between. Zero or a negative count is ignored, so it cannot cancel failures already
    // asked for. The name is not checked here.
    if (count > 0) {
        state_->throwing[function] += count;
    }
}

}  // namespace standin
