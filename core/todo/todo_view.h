#pragma once
// The todo view: the flat projection todo ops read an item through, and the
// patch builder that writes a changed view back into the item's facets.
//
// View fields (absent when the item holds no value):
//   text                        title
//   done, status, rank, duration, someday, evening, area, inbox, available,
//   deadline, repeat            the task (status: done when done is set, else
//                               doing or waiting when stored, else todo)
//   day                         start date of the time when timed, else task.day
//   time                        "HH:MM" of a time that is not all-day
//   duration                    event length in minutes for a timed item
//   context                     links.place, else links.project
//   project, about, people      links (people defaults to [])
//   reminder                    the first reminder as {at} or {offset[, from]}
//   fired, snoozed, accept      of the first reminder
#include <string>
#include <string_view>

#include "json/json.h"

namespace sarn::todo {

// A todo is an item with a task facet.
bool isTodo(const Json& rec);

Json todoView(const Json& item);

// "To do", "Doing", "Waiting", "Done"; empty for any other word.
std::string statusLabel(std::string_view status);
bool isStatusWord(std::string_view status);

// The fields to patch onto `item` (removed ones as util::undefinedValue()) for
// the view fields in `changes` (a key present is a change, null clears it).
// Writes only the facets the changed fields touch:
//   text → title; a schedule (day, time, duration), status, done, rank,
//   deadline or repeat change, or a non-empty day, deadline, context or project,
//   rewrites the task; a schedule change sets or removes the time; a reminder
//   change rebuilds the first reminder ("r1" when new); a context, project,
//   people or about change rebuilds the links.
// Throws OpError forbidden "This event comes from Google Calendar. Change it
// there." for a schedule change of an item whose time comes from elsewhere.
// A schedule without a clock time removes a time the planning made, but keeps
// a time that holds the user's location, description, calendar or uid as an
// all-day time on the planned day.
Json todoPatch(const Json& item, const Json& changes);

// The item as it would be after the patch (for computing moments of a plan).
Json withPatch(const Json& item, const Json& patch);

}  // namespace sarn::todo
