/* PLOVADLG: ids of strings, dialogs, controls, menus, commands, cursors and
 * bitmaps, shared by the resource scripts and the code. Grouped by prefix. */
#ifndef PLOVADLG_H
#define PLOVADLG_H

/* ---- shell ---- */
/* Strings: program title and title line */
#define IDS_PROGRAM_TITLE 2021
#define IDS_PROGRAM_REVISION 2022

/* Strings: message-box captions */
#define IDS_CAPTION_OPEN 100
// String ids in one module share a single number space whatever their prefix, so a new IDS_ value
// has to be free across all sections of this header and not just its own. Two names may carry one
// number only when they are meant to show the same text, as IDS_CAPTION_FILE_DELETION does with
// IDS_TAB_FILE_DELETION.
#define IDS_CAPTION_OPENING_FILE 101
#define IDS_CAPTION_MEMORY 102
#define IDS_CAPTION_ERROR 103
#define IDS_CAPTION_CANCELLING_JOB 104
#define IDS_CAPTION_WARNING 105
#define IDS_CAPTION_PRINTER_ERROR 108
#define IDS_CAPTION_SAVE_SETTINGS 109
#define IDS_CAPTION_POSTSCRIPT_ERROR 110
#define IDS_CAPTION_LAYOUT 111
#define IDS_CAPTION_ENVIRONMENT 112
#define IDS_CAPTION_TILING_ERROR 113
#define IDS_CAPTION_INFORMATION 114
#define IDS_CAPTION_SPOT_COLORS 115
#define IDS_CAPTION_MULTIPAGE 116
#define IDS_CAPTION_ICC_ERROR 117

/* Strings: start-up and shut-down messages */
#define IDS_DC_NOT_AVAILABLE 203
#define IDS_MEMORY_ALLOCATION_ABORT 204
#define IDS_ABORT_PROCESS 209
#define IDS_PRINTERS_NOT_LISTED 285
#define IDS_FOLDER_NOT_FOUND 346
#define IDS_LIN_TARGET_ERROR 350
#define IDS_JOBQ_NOT_CREATED 354
#define IDS_FOLDER_CHANGED 676

/* Strings: folder names below the program folder */
#define IDS_FOLDER_PROFILE 2052
#define IDS_FOLDER_INPUT 2053
#define IDS_FOLDER_OUTPUT 2054
#define IDS_FOLDER_BITMAPS 2055

/* Strings: label texts of the text table (file-dialog filters, inks, words) */
#define IDS_CMYK 2042
#define IDS_WORD_OF 2201
#define IDS_WORD_FROM 2202
#define IDS_WORD_TO 2204
// Only the first id of a run is named; the rest are reached by adding a position, so the strings
// must stay consecutive. The run has 18 ids, the last being 2301 + 17 = 2318, and the next number
// already belongs to the patterns below.
#define IDS_FILTER_LABEL_FIRST 2301 /* 2301-2318, "Illustrations" .. "JPEG Compressed Files" */
// The patterns have 22 consecutive ids plus 2343, against 18 labels, so a label's position can't
// be used as the position of its pattern. Adding 22 to this id gives 2341, which lies outside the
// listed ids: the pattern at 2343 has to be reached by its own name.
#define IDS_FILTER_PATTERN_FIRST 2319 /* 2319-2340 and 2343, "*.ct" .. "*.jpg" */
// This id and the next name two members of the pattern run directly: 2330 is position 11 from 2319
// and 2331 is position 12. Moving the run or inserting a pattern before them means changing these
// two values as well.
#define IDS_PATTERN_ALL 2330
#define IDS_PATTERN_ENV 2331
#define IDS_PATTERN_QLF 2343
// The ink strings fill 2751-2770 without a gap but are defined in two places: process inks and
// brightness here, then the light, hex, white and clear inks in the spots section. A new ink text
// can't be squeezed in between and needs a number outside that range.
#define IDS_INK_CYAN 2751
#define IDS_INK_MAGENTA 2752
#define IDS_INK_YELLOW 2753
#define IDS_INK_BLACK 2754
#define IDS_INK_BRIGHTNESS 2755
// These three kind words sit inside the ink run, between IDS_INK_HEX_GREEN (2765) and
// IDS_INK_WHITE (2769). A loop over the ink names from 2751 to 2770 would therefore pick up
// 2766-2768, which are not inks.
#define IDS_INK_KIND_LIGHT 2766
#define IDS_INK_KIND_SPOT 2767
#define IDS_INK_KIND_CONVERTED 2768
#define IDS_FIT_BEST 4489
#define IDS_FIT_BEST_HORIZONTAL 4490
#define IDS_FIT_BEST_VERTICAL 4491
#define IDS_NOT_INSTALLED 30100
#define IDS_UNDEFINED 30101

/* Icon, cursors, bitmaps */
#define IDI_PROGRAM 1
// Windows looks a resource up by type and id together, so the accelerator table can share the
// number 1 with the program icon. The same holds for the cursors 5019 and 5020, whose numbers
// return further down as queue strings. Only ids of the same type have to differ.
#define IDR_ACCELERATORS 1
#define IDC_PREVIEW_CURSOR 5019
#define IDC_QUEUE_CURSOR 5020
#define IDB_SPLASH 5005

/* ---- util ---- */
/* Strings: files, units, dates and times, messages window */
#define IDS_MESSAGES_TITLE 124
#define IDS_FILE_NOT_FOUND 200
#define IDS_READ_ERROR 201
#define IDS_WRITE_ERROR 202
#define IDS_NO_MESSAGE_BUFFER 232
#define IDS_LIST_MEMORY 300
#define IDS_ERROR_CODE 647
#define IDS_ELAPSED_TIME 2028
#define IDS_WRITE_LOG_FILE 2256
// The short unit texts are not one unbroken run: 2552 is missing here because IDS_UNIT_IN in the
// shellfiles section holds it. Counting up from picas would give that string at position 1 and
// inches only at position 2, so units are best picked by name.
#define IDS_UNIT_PICAS 2551
#define IDS_UNIT_INCHES 2553
#define IDS_UNIT_FEET 2554
#define IDS_UNIT_MM 2555
#define IDS_UNIT_CM 2556
#define IDS_UNIT_M 2557
#define IDS_UNIT_PIXELS 2558
#define IDS_WORD_COPY 2565
// The month is added as a zero-based number: a SYSTEMTIME month of 3 gives 2567 + 3 - 1 = 2569,
// the third name. Forgetting the subtraction shifts each name by one month, and December then
// lands on 2579, which is the first weekday.
#define IDS_MONTH_FIRST 2567 /* 2567-2578, "Jan" .. "Dec" */
// Sunday comes first, which matches the zero-based wDayOfWeek of SYSTEMTIME and tm_wday of the C
// library, so the value is added unchanged: Wednesday is 3 and gives 2582. A value of 7 for Sunday
// would run past the end into IDS_TIME_AM.
#define IDS_WEEKDAY_FIRST 2579 /* 2579-2585, "Sun" .. "Sat" */
#define IDS_TIME_AM 2586
#define IDS_TIME_PM 2587
#define IDS_MINUTES 2588
#define IDS_SECONDS 2589
#define IDS_PRINTER_NOT_READY 4191
#define IDS_CANCEL_PRINT 4192
/* Dialog PRTERROR and its controls */
#define IDC_PRTERROR_TEXT 3633
/* Commands of the main window used here (identical to their owner's) */
#define CMD_TOGGLE_LOG_FILE 44
// These four commands are defined again in the commands section. The preprocessor accepts a second
// definition of a macro only when its replacement is the same, so a new number has to be entered
// in both places at once.
#define CMD_MESSAGE_LINE 58
#define CMD_SHOW_PRINTER_ERROR 59
#define CMD_CLOSE_PRINTER_ERROR 60

/* ---- settings ---- */
/* Section names of the settings key table. */
#define IDS_SECTION_COLOR_CONTROLS 30400
// The section names run from 30400 to 30420 without a gap, separate from the key names that start
// at 52000. A setting is thus described by two strings, the section and the key, and a new section
// can take 30421.
#define IDS_SECTION_SPOOLER 30401
#define IDS_SECTION_JAWS 30402
#define IDS_SECTION_PRINTER_OPTIONS 30403
#define IDS_SECTION_MISC 30404
#define IDS_SECTION_LINEARIZE 30405
#define IDS_SECTION_FONTS 30406
#define IDS_SECTION_RGB 30407
#define IDS_SECTION_MARLO_PRINTER 30408
#define IDS_SECTION_NOVAJET_PRINTER 30409
#define IDS_SECTION_HP_PRINTER 30410
#define IDS_SECTION_MIMAKI_PRINTER 30411
#define IDS_SECTION_TCP_IP 30412
#define IDS_SECTION_ROLAND_PRINTER 30413
#define IDS_SECTION_LAMBDA_PRINTER 30414
#define IDS_SECTION_QUOREL_PRINTER 30415
#define IDS_SECTION_WINDOWS 30416
#define IDS_SECTION_CONTOURS 30417
#define IDS_SECTION_VLN_PRINTER 30418
#define IDS_SECTION_CMYKTIFF 30419
#define IDS_SECTION_GRIDS 30420
/* Settings messages. */
#define IDS_ENVIRONMENT_NOT_FOUND 271
#define IDS_LINEARIZATION_MEMORY 322
/* Settings key names, 52000-52449: the key table holds more names than one
   free range of 200 ids, so they have a block of their own. */
#define IDS_KEY_InkDensity 52000
// The key names count up by one from 52000. These numbers exceed 32767, so they need an unsigned
// 16-bit or a wider variable: held in a signed short, 52001 would turn into -13535 and no longer
// match the string's id.
#define IDS_KEY_Finish 52001
#define IDS_KEY_ColorBlind 52002
#define IDS_KEY_TIFFCorrection 52003
#define IDS_KEY_UseEmbeddedProfile 52004
#define IDS_KEY_HueLock 52005
#define IDS_KEY_PureHueLock 52006
#define IDS_KEY_TrackPureCyan 52007
#define IDS_KEY_TrackPureMagenta 52008
#define IDS_KEY_TrackPureYellow 52009
#define IDS_KEY_TrackPureRed 52010
#define IDS_KEY_TrackPureGreen 52011
#define IDS_KEY_TrackPureBlue 52012
#define IDS_KEY_HueLockThreshold 52013
#define IDS_KEY_LeaveSolid 52014
// The six input profiles form pairs, drawn before image, for CMYK, RGB and grey in that order.
// With the space counted from 0, the id is 52015 + 2 * space + (1 for image), so RGB images give
// 52015 + 2 + 1 = 52018. The output profiles that follow have no such pairs.
#define IDS_KEY_ICCProfileIn_CMYKDrawn 52015
#define IDS_KEY_ICCProfileIn_CMYKImage 52016
#define IDS_KEY_ICCProfileIn_RGBDrawn 52017
#define IDS_KEY_ICCProfileIn_RGBImage 52018
#define IDS_KEY_ICCProfileIn_GreyDrawn 52019
#define IDS_KEY_ICCProfileIn_GreyImage 52020
#define IDS_KEY_ICCProfileOut_CMYK 52021
#define IDS_KEY_ICCProfileOut_RGB 52022
#define IDS_KEY_ICCProfileOut_Spot 52023
#define IDS_KEY_ICCProfileOut_Monitor 52024
#define IDS_KEY_ICCProfileSimulation 52025
#define IDS_KEY_ICCProfileLABtoLAB 52026
#define IDS_KEY_OutputCMSPath 52027
#define IDS_KEY_UseAutoSpot 52028
#define IDS_KEY_AutoSpotBlack 52029
#define IDS_KEY_AutoSpotInks 52030
#define IDS_KEY_AutoSpotGoal 52031
#define IDS_KEY_MediaTint 52032
#define IDS_KEY_DefaultCMSInputPath 52033
#define IDS_KEY_DefaultCMSOutputPath 52034
#define IDS_KEY_CMSSearchPath 52035
#define IDS_KEY_InhibitICCGrey 52036
#define IDS_KEY_GreyDataConversion 52037
#define IDS_KEY_UseSimulationProfile 52038
#define IDS_KEY_UseLABtoLABProfile 52039
#define IDS_KEY_InputCMSPath 52040
// The first eight curve keys, cyan to Spot2Curve8Color, have the same order as the UseCurve and
// CurveValue pairs that start at 52058. Brightness is the ninth here, but its pair stands apart at
// 52080, and the Spot3 and Spot4 curves of the 8Color set are not in this run at all.
#define IDS_KEY_CyanCurve 52041
#define IDS_KEY_MagentaCurve 52042
#define IDS_KEY_YellowCurve 52043
#define IDS_KEY_BlackCurve 52044
#define IDS_KEY_Spot1Curve 52045
#define IDS_KEY_Spot2Curve 52046
#define IDS_KEY_Spot1Curve8Color 52047
#define IDS_KEY_Spot2Curve8Color 52048
#define IDS_KEY_Brightness 52049
#define IDS_KEY_LightInk1Curve 52050
#define IDS_KEY_LightInk2Curve 52051
#define IDS_KEY_DarkInk1Curve 52052
#define IDS_KEY_DarkInk2Curve 52053
#define IDS_KEY_LightInk3Curve 52054
#define IDS_KEY_LightInk4Curve 52055
#define IDS_KEY_DarkInk3Curve 52056
#define IDS_KEY_DarkInk4Curve 52057
// From here each curve has two keys, the UseCurve key on the even number and the CurveValue key on
// the odd one. For curve position k among the first eight, the pair starts at 52058 + 2 * k:
// yellow is k = 2 and gives 52062 and 52063.
#define IDS_KEY_CyanUseCurve 52058
#define IDS_KEY_CyanCurveValue 52059
#define IDS_KEY_MagentaUseCurve 52060
#define IDS_KEY_MagentaCurveValue 52061
#define IDS_KEY_YellowUseCurve 52062
#define IDS_KEY_YellowCurveValue 52063
#define IDS_KEY_BlackUseCurve 52064
#define IDS_KEY_BlackCurveValue 52065
#define IDS_KEY_Spot1UseCurve 52066
#define IDS_KEY_Spot1CurveValue 52067
#define IDS_KEY_Spot2UseCurve 52068
#define IDS_KEY_Spot2CurveValue 52069
#define IDS_KEY_Spot1UseCurve8Color 52070
#define IDS_KEY_Spot1CurveValue8Color 52071
#define IDS_KEY_Spot2UseCurve8Color 52072
#define IDS_KEY_Spot2CurveValue8Color 52073
// The even and odd pairing stops here. These two ids are curve keys, and the pairs resume at
// 52076. Applying 52058 + 2 * k to brightness (k = 8) would give 52074, this key, instead of
// IDS_KEY_BrightnessUseCurve at 52080, so the later curves must be addressed by name.
#define IDS_KEY_Spot3Curve8Color 52074
#define IDS_KEY_Spot4Curve8Color 52075
#define IDS_KEY_Spot3UseCurve8Color 52076
#define IDS_KEY_Spot3CurveValue8Color 52077
#define IDS_KEY_Spot4UseCurve8Color 52078
#define IDS_KEY_Spot4CurveValue8Color 52079
#define IDS_KEY_BrightnessUseCurve 52080
#define IDS_KEY_BrightnessCurveValue 52081
#define IDS_KEY_Sharpness 52082
#define IDS_KEY_AccurateScreens 52083
#define IDS_KEY_HTRuling 52084
// The eight screen angles follow the channel order cyan, magenta, yellow, black, then spot 1 to 4.
// A channel counted from 0 can be added directly: the second spot ink is channel 5 and gives 52085
// + 5 = 52090. HTDotName follows at once, so channel 8 would read an unrelated setting.
#define IDS_KEY_HTCyanAngle 52085
#define IDS_KEY_HTMagentaAngle 52086
#define IDS_KEY_HTYellowAngle 52087
#define IDS_KEY_HTBlackAngle 52088
#define IDS_KEY_HTSpot1Angle 52089
#define IDS_KEY_HTSpot2Angle 52090
#define IDS_KEY_HTSpot3Angle 52091
#define IDS_KEY_HTSpot4Angle 52092
#define IDS_KEY_HTDotName 52093
#define IDS_KEY_HTAdjustRuling 52094
#define IDS_KEY_HTLayers 52095
#define IDS_KEY_HTSeparationInColor 52096
#define IDS_KEY_HTPrintComposite 52097
#define IDS_KEY_HTLayoutSeparations 52098
#define IDS_KEY_StopPrintOnError 52099
#define IDS_KEY_ExtraChannelPolarity 52100
#define IDS_KEY_SpoolerFile 52101
#define IDS_KEY_SpoolerOnHold 52102
#define IDS_KEY_SpoolerMessageWindow 52103
#define IDS_KEY_OutputType 52104
#define IDS_KEY_SaveAndPrint 52105
#define IDS_KEY_TiffByteOrder 52106
#define IDS_KEY_MacFile 52107
#define IDS_KEY_PromptForName 52108
#define IDS_KEY_OutputDirectory 52109
#define IDS_KEY_TemporaryDirectory 52110
#define IDS_KEY_Template 52111
#define IDS_KEY_TotalMemory 52112
#define IDS_KEY_VMMemory 52113
#define IDS_KEY_CMYK 52114
#define IDS_KEY_Antialias 52115
#define IDS_KEY_AntialiasSamples 52116
#define IDS_KEY_AntialiasFilter 52117
#define IDS_KEY_Rotation 52118
#define IDS_KEY_InitFile 52119
#define IDS_KEY_TempFile 52120
#define IDS_KEY_LibPath 52121
#define IDS_KEY_ResourcePath 52122
#define IDS_KEY_OSPath 52123
#define IDS_KEY_UseOrientation 52124
#define IDS_KEY_CMYKOverprint 52125
#define IDS_KEY_BlackOverprint 52126
#define IDS_KEY_TextOverprint 52127
#define IDS_KEY_OneStripOnly 52128
#define IDS_KEY_InhibitTransfers 52129
#define IDS_KEY_Printer 52130
#define IDS_KEY_LPT 52131
#define IDS_KEY_Units 52132
#define IDS_KEY_PermanentOffset 52133
#define IDS_KEY_MirrorImage 52134
#define IDS_KEY_WriteRTL 52135
#define IDS_KEY_StrobeByte 52136
#define IDS_KEY_Inhibit95 52137
#define IDS_KEY_CurrImageArea 52138
#define IDS_KEY_bUseStandardSize 52139
#define IDS_KEY_PositionAtCenter 52140
#define IDS_KEY_AutoRotate 52141
#define IDS_KEY_AutoDelete 52142
#define IDS_KEY_DeleteCommand 52143
#define IDS_KEY_DeleteCount 52144
#define IDS_KEY_DeleteFreeSpace 52145
#define IDS_KEY_QMPName 52146
#define IDS_KEY_LayoutResolution 52147
#define IDS_KEY_Slugs 52148
#define IDS_KEY_SlugColored 52149
#define IDS_KEY_SlugMargin 52150
#define IDS_KEY_SlugPath 52151
#define IDS_KEY_SlugTime 52152
#define IDS_KEY_SlugUpper 52153
#define IDS_KEY_SlugEnvironment 52154
#define IDS_KEY_SlugComment 52155
#define IDS_KEY_SlugCommentLine 52156
#define IDS_KEY_SlugHeight 52157
#define IDS_KEY_SlugGap 52158
#define IDS_KEY_SlugLayouts 52159
#define IDS_KEY_UseCTHeaderName 52160
#define IDS_KEY_CropMarks 52161
#define IDS_KEY_CropMarkSpace 52162
#define IDS_KEY_CropBox 52163
#define IDS_KEY_CropBoxDash 52164
#define IDS_KEY_CropMarkThickness 52165
#define IDS_KEY_CropMarkSize 52166
#define IDS_KEY_CropAutoCutter 52167
#define IDS_KEY_CropUseMeasure 52168
#define IDS_KEY_CropMeasuredThickness 52169
#define IDS_KEY_CropCutOrCorner 52170
#define IDS_KEY_CropDiameter 52171
#define IDS_KEY_SlugsAboveRTL 52172
#define IDS_KEY_InitialBuffer 52173
#define IDS_KEY_WindowSize 52174
#define IDS_KEY_MessageSize 52175
#define IDS_KEY_HelpDir 52176
#define IDS_KEY_LayoutMargin 52177
#define IDS_KEY_LayoutMultipage 52178
#define IDS_KEY_SplashScreen 52179
#define IDS_KEY_LayoutSize 52180
#define IDS_KEY_LayoutDirect 52181
#define IDS_KEY_LayoutDelete 52182
#define IDS_KEY_LayoutTop 52183
#define IDS_KEY_LayoutOrder 52184
#define IDS_KEY_LayoutProcedure 52185
#define IDS_KEY_LayoutPath 52186
#define IDS_KEY_TooBigError 52187
#define IDS_KEY_PreciseLayoutPlacement 52188
#define IDS_KEY_LogFile 52189
#define IDS_KEY_LogPath 52190
#define IDS_KEY_APRSearch 52191
// The eight search path keys are consecutive and numbered from 1, so path n is 52192 + n - 1 and
// path 8 is 52199. The switch for the search, APRSearch, stands just before them, and an index of
// 0 used without care would reach that switch.
#define IDS_KEY_APRPath1 52192
#define IDS_KEY_APRPath2 52193
#define IDS_KEY_APRPath3 52194
#define IDS_KEY_APRPath4 52195
#define IDS_KEY_APRPath5 52196
#define IDS_KEY_APRPath6 52197
#define IDS_KEY_APRPath7 52198
#define IDS_KEY_APRPath8 52199
#define IDS_KEY_HighResError 52200
#define IDS_KEY_UsePSResolution 52201
#define IDS_KEY_TileOrder 52202
#define IDS_KEY_TileImageArea 52203
#define IDS_KEY_TileSize 52204
#define IDS_KEY_TileOverlap 52205
#define IDS_KEY_TileTrim 52206
#define IDS_KEY_MinimumTileSize 52207
#define IDS_KEY_TileTemplate 52208
#define IDS_KEY_RestrictTileSize 52209
#define IDS_KEY_TileToLayout 52210
#define IDS_KEY_RotateTileColumns 52211
#define IDS_KEY_EnvironmentPath 52212
#define IDS_KEY_LastEnvFile 52213
#define IDS_KEY_UseWinRT 52214
#define IDS_KEY_ScalingUnits 52215
#define IDS_KEY_PSCheckSize 52216
#define IDS_KEY_MacPrintName1 52217
#define IDS_KEY_MacPrintName2 52218
#define IDS_KEY_MacPrintName3 52219
#define IDS_KEY_ShiftForLargerImage 52220
#define IDS_KEY_FontBufferSize 52221
#define IDS_KEY_PSBufferSize 52222
#define IDS_KEY_SpotColorFile 52223
#define IDS_KEY_SpotPath 52224
#define IDS_KEY_LastSpotColorFile 52225
#define IDS_KEY_SpotOverwrite 52226
#define IDS_KEY_SpotDirectory 52227
#define IDS_KEY_SpotSearch 52228
#define IDS_KEY_SpotShowNames 52229
#define IDS_KEY_SpotSeparations 52230
#define IDS_KEY_SpotSeparationLayouts 52231
#define IDS_KEY_LowResSeparations 52232
#define IDS_KEY_SeparationPct 52233
#define IDS_KEY_FastSeparations 52234
#define IDS_KEY_IgnoreFastSpots 52235
#define IDS_KEY_SpotColorSet 52236
#define IDS_KEY_SpotColor8Set 52237
#define IDS_KEY_SpotColor7Set 52238
#define IDS_KEY_ReresColorChange 52239
#define IDS_KEY_InstalledInkCyan 52240
#define IDS_KEY_InstalledInkMagenta 52241
#define IDS_KEY_InstalledInkYellow 52242
#define IDS_KEY_InstalledInkBlack 52243
#define IDS_KEY_InstalledInk1 52244
#define IDS_KEY_InstalledInk2 52245
// The numbered ink keys come in runs of different length: six for InstalledLight and
// InstalledUser, eight for InstalledHexLight, Installed8Light, Installed2Spots and
// Installed4Spots. The runs touch each other, so a loop of eight over this one would end on 52253,
// which is InstalledUser2.
#define IDS_KEY_InstalledLight1 52246
#define IDS_KEY_InstalledLight2 52247
#define IDS_KEY_InstalledLight3 52248
#define IDS_KEY_InstalledLight4 52249
#define IDS_KEY_InstalledLight5 52250
#define IDS_KEY_InstalledLight6 52251
#define IDS_KEY_InstalledUser1 52252
#define IDS_KEY_InstalledUser2 52253
#define IDS_KEY_InstalledUser3 52254
#define IDS_KEY_InstalledUser4 52255
#define IDS_KEY_InstalledUser5 52256
#define IDS_KEY_InstalledUser6 52257
#define IDS_KEY_InstalledHexLight1 52258
#define IDS_KEY_InstalledHexLight2 52259
#define IDS_KEY_InstalledHexLight3 52260
#define IDS_KEY_InstalledHexLight4 52261
#define IDS_KEY_InstalledHexLight5 52262
#define IDS_KEY_InstalledHexLight6 52263
#define IDS_KEY_InstalledHexLight7 52264
#define IDS_KEY_InstalledHexLight8 52265
#define IDS_KEY_Installed8Light1 52266
#define IDS_KEY_Installed8Light2 52267
#define IDS_KEY_Installed8Light3 52268
#define IDS_KEY_Installed8Light4 52269
#define IDS_KEY_Installed8Light5 52270
#define IDS_KEY_Installed8Light6 52271
#define IDS_KEY_Installed8Light7 52272
#define IDS_KEY_Installed8Light8 52273
#define IDS_KEY_Installed2Spots1 52274
#define IDS_KEY_Installed2Spots2 52275
#define IDS_KEY_Installed2Spots3 52276
#define IDS_KEY_Installed2Spots4 52277
#define IDS_KEY_Installed2Spots5 52278
#define IDS_KEY_Installed2Spots6 52279
#define IDS_KEY_Installed2Spots7 52280
#define IDS_KEY_Installed2Spots8 52281
#define IDS_KEY_Installed4Spots1 52282
#define IDS_KEY_Installed4Spots2 52283
#define IDS_KEY_Installed4Spots3 52284
#define IDS_KEY_Installed4Spots4 52285
#define IDS_KEY_Installed4Spots5 52286
#define IDS_KEY_Installed4Spots6 52287
#define IDS_KEY_Installed4Spots7 52288
#define IDS_KEY_Installed4Spots8 52289
#define IDS_KEY_LayoutTemplate 52290
#define IDS_KEY_LayoutAutoInc 52291
#define IDS_KEY_ThreadMessages 52292
#define IDS_KEY_InitialPrintSetup 52293
#define IDS_KEY_CCFPath 52294
#define IDS_KEY_WriteICutScript 52295
#define IDS_KEY_ICutPath 52296
#define IDS_KEY_ICutContours 52297
// Unlike the sets above, the 7Light, 7Spots, 7Other, 1Spot and 3Spot sets have one key each, with
// no number at the end of the name. Code that walks the ink sets therefore can't use one stride
// for all of them.
#define IDS_KEY_Installed7Light 52298
#define IDS_KEY_Installed7Spots 52299
#define IDS_KEY_Installed7Other 52300
#define IDS_KEY_Installed1Spot 52301
#define IDS_KEY_Installed3Spot 52302
#define IDS_KEY_LightInkConvert 52303
// The twelve order keys, 52304-52315, do not follow the sequence in which the sets themselves are
// defined: 1Spot stands before 2Spots here but after 4Spots above. An order key has to be matched
// to its set by name and not by a fixed distance.
#define IDS_KEY_InstalledLightOrder 52304
#define IDS_KEY_InstalledHexOrder 52305
#define IDS_KEY_InstalledOtherOrder 52306
#define IDS_KEY_InstalledHexLightOrder 52307
#define IDS_KEY_Installed8LightOrder 52308
#define IDS_KEY_Installed1SpotOrder 52309
#define IDS_KEY_Installed2SpotsOrder 52310
#define IDS_KEY_Installed3SpotOrder 52311
#define IDS_KEY_Installed4SpotsOrder 52312
#define IDS_KEY_Installed7LightOrder 52313
#define IDS_KEY_Installed7SpotsOrder 52314
#define IDS_KEY_Installed7OtherOrder 52315
#define IDS_KEY_RandomDotPattern 52316
#define IDS_KEY_GreyLevelOne 52317
#define IDS_KEY_EvenBetterGamma 52318
#define IDS_KEY_EvenBetterNoise 52319
#define IDS_KEY_QuorelEmulation 52320
#define IDS_KEY_ProCMYKEmulation 52321
#define IDS_KEY_InhibitChangesPrompt 52322
#define IDS_KEY_ListViewSize 52323
#define IDS_KEY_Linearize 52324
#define IDS_KEY_LinFile 52325
// Eight channel keys in the order cyan, magenta, yellow, black, orange, green, spot 3, spot 4. The
// LinData keys repeat this order exactly 13 higher: green is 52331 here and 52344 there. A channel
// added to one run has to be added to the other.
#define IDS_KEY_LinCyan 52326
#define IDS_KEY_LinMagenta 52327
#define IDS_KEY_LinYellow 52328
#define IDS_KEY_LinBlack 52329
#define IDS_KEY_LinOrange 52330
#define IDS_KEY_LinGreen 52331
#define IDS_KEY_LinSpot3 52332
#define IDS_KEY_LinSpot4 52333
#define IDS_KEY_LinUseDmaxSetting 52334
#define IDS_KEY_LinDmaxMinus 52335
#define IDS_KEY_LinDmaxThreshold 52336
#define IDS_KEY_LinDefaultPath 52337
#define IDS_KEY_LinCancelOnError 52338
#define IDS_KEY_LinDataCyan 52339
#define IDS_KEY_LinDataMagenta 52340
#define IDS_KEY_LinDataYellow 52341
#define IDS_KEY_LinDataBlack 52342
#define IDS_KEY_LinDataOrange 52343
#define IDS_KEY_LinDataGreen 52344
#define IDS_KEY_LinDataSpot3 52345
#define IDS_KEY_LinDataSpot4 52346
// The chroma keys have eight channels too, but positions 4 and 5 are called Spot1 and Spot2, where
// the runs above say Orange and Green. Position 4 is LinOrange (52330) there and LinChromaSpot1
// (52351) here, so a shared channel index fits all the runs although the names differ.
#define IDS_KEY_LinChromaCyan 52347
#define IDS_KEY_LinChromaMagenta 52348
#define IDS_KEY_LinChromaYellow 52349
#define IDS_KEY_LinChromaBlack 52350
#define IDS_KEY_LinChromaSpot1 52351
#define IDS_KEY_LinChromaSpot2 52352
#define IDS_KEY_LinChromaSpot3 52353
#define IDS_KEY_LinChromaSpot4 52354
// This run starts directly after the chroma run and has the same eight channels, so a LinLAB id is
// its LinChroma id plus 8: black is 52350 there and 52358 here.
#define IDS_KEY_LinLABCyan 52355
#define IDS_KEY_LinLABMagenta 52356
#define IDS_KEY_LinLABYellow 52357
#define IDS_KEY_LinLABBlack 52358
#define IDS_KEY_LinLABSpot1 52359
#define IDS_KEY_LinLABSpot2 52360
#define IDS_KEY_LinLABSpot3 52361
#define IDS_KEY_LinLABSpot4 52362
#define IDS_KEY_LinChromaBased 52363
#define IDS_KEY_LinChromaAvailable 52364
// Two runs of eight follow each other, LinChromaData and LinChroma2Data, and the second is 8
// higher: Spot4 is 52372 in the first and 52380 in the second. The two keys just before,
// LinChromaBased and LinChromaAvailable, break the distance to the LinLAB run, which is 10 instead
// of 8.
#define IDS_KEY_LinChromaDataCyan 52365
#define IDS_KEY_LinChromaDataMagenta 52366
#define IDS_KEY_LinChromaDataYellow 52367
#define IDS_KEY_LinChromaDataBlack 52368
#define IDS_KEY_LinChromaDataSpot1 52369
#define IDS_KEY_LinChromaDataSpot2 52370
#define IDS_KEY_LinChromaDataSpot3 52371
#define IDS_KEY_LinChromaDataSpot4 52372
#define IDS_KEY_LinChroma2DataCyan 52373
#define IDS_KEY_LinChroma2DataMagenta 52374
#define IDS_KEY_LinChroma2DataYellow 52375
#define IDS_KEY_LinChroma2DataBlack 52376
#define IDS_KEY_LinChroma2DataSpot1 52377
#define IDS_KEY_LinChroma2DataSpot2 52378
#define IDS_KEY_LinChroma2DataSpot3 52379
#define IDS_KEY_LinChroma2DataSpot4 52380
#define IDS_KEY_LinTarget 52381
#define IDS_KEY_LinChromaMethod 52382
#define IDS_KEY_FontPath 52383
#define IDS_KEY_ATMFontPath 52384
#define IDS_KEY_TTFontPath 52385
#define IDS_KEY_FontUpdateDir 52386
#define IDS_KEY_FontOverwrite 52387
#define IDS_KEY_FontCancel 52388
#define IDS_KEY_DisplayFont 52389
#define IDS_KEY_EnableBlack 52390
// The macro is written with a double h here and in CMYKThreshhold, but with a single one in
// HueLockThreshold and LinDmaxThreshold. Code has to use each name as it stands, since the other
// spelling is an undefined identifier.
#define IDS_KEY_Threshhold 52391
#define IDS_KEY_BlackMax 52392
#define IDS_KEY_EnableUCR 52393
#define IDS_KEY_UCRMax 52394
#define IDS_KEY_CurveValue 52395
// The six CMYK keys repeat the six keys before them in the same order, each 6 higher: UCRMax is
// 52394 and CMYKUCRMax is 52400. The first set has no prefix in its names, which makes it easy to
// take it for the general case.
#define IDS_KEY_CMYKEnableBlack 52396
#define IDS_KEY_CMYKThreshhold 52397
#define IDS_KEY_CMYKBlackMax 52398
#define IDS_KEY_CMYKEnableUCR 52399
#define IDS_KEY_CMYKUCRMax 52400
#define IDS_KEY_CMYKCurveValue 52401
// The balance keys again form two equal sets, five for RGB and five for CMYK, with a distance of
// 5: RGBGreenBalance 52405 pairs with CMYKGreenBalance 52410. This is not the distance of 6 that
// the sets above have.
#define IDS_KEY_RGBEnableBalance 52402
#define IDS_KEY_RGBGreyBalance 52403
#define IDS_KEY_RGBRedBalance 52404
#define IDS_KEY_RGBGreenBalance 52405
#define IDS_KEY_RGBBlueBalance 52406
#define IDS_KEY_CMYKEnableBalance 52407
#define IDS_KEY_CMYKGreyBalance 52408
#define IDS_KEY_CMYKRedBalance 52409
#define IDS_KEY_CMYKGreenBalance 52410
#define IDS_KEY_CMYKBlueBalance 52411
#define IDS_KEY_InkLimit 52412
#define IDS_KEY_InkLimitBlack 52413
#define IDS_KEY_MarloModel 52414
#define IDS_KEY_MarloCut 52415
#define IDS_KEY_MarloL40Selections 52416
#define IDS_KEY_MarloL45Selections 52417
#define IDS_KEY_MarloTestMicroDot 52418
#define IDS_KEY_MarloTestMicroWeave 52419
#define IDS_KEY_MarloL40Media 52420
#define IDS_KEY_MarloL45Media 52421
#define IDS_KEY_MarloK60Rotation 52422
// The last key in use. The block reserved by the comment at its head ends at 52449, so 26 numbers
// remain, starting with 52424. Adding there keeps the existing ids unchanged, whereas inserting in
// the middle would shift the runs that are reached by arithmetic.
#define IDS_KEY_MarloDeadZone 52423
/* ---- commands ---- */
/* Commands of the main window (low word of WM_COMMAND wParam) */
#define CMD_OPEN 1
// Command numbers have meaning only for the window that receives them. In a dialog box, 1 and 2
// are IDOK and IDCANCEL, while here they open a file and show its information, so a handler must
// not be shared between the main window and a dialog on the number alone.
#define CMD_FILE_INFO 2
#define CMD_CONVERT 3
#define CMD_CONVERT_AS 4
#define CMD_CONVERT_TO_TIFF 5
#define CMD_CONVERT_TO_CT 6
#define CMD_CONVERT_AS_TIFF 8
#define CMD_CONVERT_AS_CT 9
#define CMD_ADD_TO_LAYOUT 11
#define CMD_SET_POSITION 12
#define CMD_RELAYOUT 13
#define CMD_RESTORE_LAST_JOB 14
#define CMD_REMOVE_FROM_LAYOUT 15
#define CMD_CLEAR_LAYOUT 16
#define CMD_PRINT 17
#define CMD_DISPLAY 18
#define CMD_SCALE_ROTATE 19
#define CMD_EXIT 20
#define CMD_OUTPUT_OPTIONS 21
#define CMD_MULTIPAGE_OPTIONS 22
#define CMD_LAYOUT_OPTIONS 23
#define CMD_PRINTER_OPTIONS 24
#define CMD_POSTSCRIPT_OPTIONS 25
#define CMD_ICC_PROFILE_OPTIONS 27
#define CMD_COLOR_ADJUSTMENTS 28
#define CMD_LINEARIZATION_OPTIONS 29
#define CMD_INK_BALANCE 30
#define CMD_SPOT_COLOR_DEFINITIONS 31
#define CMD_FONT_MAINTENANCE 32
#define CMD_TILING_OPTIONS 33
#define CMD_MISCELLANEOUS 34
#define CMD_SAVE_ENVIRONMENT 35
#define CMD_SAVE_ENVIRONMENT_AS 36
#define CMD_RESTORE_ENVIRONMENT 37
#define CMD_ADD_PRINTER 39
#define CMD_EDIT_PRINTER 40
#define CMD_REMOVE_PRINTER 41
#define CMD_SETUP_SPOOLER 42
#define CMD_TOGGLE_SPOOLER 43
#define CMD_TOGGLE_LOG_FILE 44
#define CMD_OPEN_JOB_DISPLAY 45
#define CMD_SHOW_DISPLAY_PAGE 46
#define CMD_JOB_FINISHED 47
#define CMD_CREATE_LAYOUT_WINDOW 48
#define CMD_REFRESH_LAYOUT_WINDOW 49
#define CMD_HIDE_LAYOUT_WINDOW 50
#define CMD_DESTROY_LAYOUT_WINDOW 51
#define CMD_SHOW_PROGRESS_BAR 52
#define CMD_PROGRESS_JOB_INFO 53
#define CMD_PROGRESS_STEP 54
#define CMD_PROGRESS_RESET 55
#define CMD_PROGRESS_STEP_2 56
#define CMD_HIDE_PROGRESS_BAR 57
#define CMD_MESSAGE_LINE 58
#define CMD_SHOW_PRINTER_ERROR 59
#define CMD_CLOSE_PRINTER_ERROR 60
#define CMD_WINDOW_OPTIONS 61
#define CMD_TOGGLE_STATUS_BAR 62
#define CMD_TOGGLE_AUTO_POSITIONS 63
#define CMD_SET_DEFAULT_POSITIONS 64
#define CMD_QUEUE_REMOVE_JOB 65
#define CMD_QUEUE_ADD_JOB 66
#define CMD_QUEUE_SET_STATUS 67
#define CMD_QUEUE_SYNC_SELECTION 68
#define CMD_QUEUE_SET_BUSY 69
#define CMD_HELP_CONTENTS 70
#define CMD_HELP_PRINTER_OPTIONS 71
#define CMD_HELP_OUTPUT_OPTIONS 72
#define CMD_HELP_POSTSCRIPT_OPTIONS 73
#define CMD_HELP_COLOR_ADJUSTMENTS 75
#define CMD_HELP_FONT_MAINTENANCE 76
#define CMD_HELP_LINEARIZATION 77
#define CMD_HELP_INK_BALANCE 78
#define CMD_HELP_SPOOLING 79
#define CMD_ABOUT 80
#define CMD_HELP_LAYOUTS 81
#define CMD_HELP_MISCELLANEOUS 82
#define CMD_HELP_TILING_OPTIONS 83
#define CMD_HELP_ICC_PROFILE_OPTIONS 84
#define CMD_PRINTER_SUPPORT 85
// The upper end of the main window's commands, equal to the highest command above it. A command
// added at 86 has to raise this value too. The range has holes at 7, 10, 26, 38 and 74, so being
// no greater than CMD_LAST does not prove that a number is a command.
#define CMD_LAST 85
/* Strings defined by their owners' fragments (identical definitions) */
#define IDS_CAPTION_OPEN 100
// These repeat values from the shell and util sections, which the preprocessor allows because the
// replacements are the same. If one is renumbered in only one place, the two definitions disagree
// and the compiler reports a redefinition, so search the whole header for a name before changing
// it.
#define IDS_CAPTION_OPENING_FILE 101
#define IDS_CAPTION_MEMORY 102
#define IDS_CAPTION_ERROR 103
#define IDS_CAPTION_WARNING 105
#define IDS_CAPTION_SAVE_SETTINGS 109
#define IDS_CAPTION_INFORMATION 114
#define IDS_CAPTION_ICC_ERROR 117
#define IDS_FILE_NOT_FOUND 200
#define IDS_READ_ERROR 201
#define IDS_WRITE_ERROR 202
#define IDS_PATTERN_ALL 2330
#define IDS_PATTERN_ENV 2331
/* Strings: commands, printer definition list, environment index list */
#define IDS_NOT_IMPLEMENTED 205
#define IDS_CONVERT_TO_PRINTER 242
#define IDS_NO_ILLUSTRATION 247
#define IDS_SPOOLER_WILL_START 278
#define IDS_SPOOLER_WILL_STOP 279
#define IDS_IP_NOT_CONNECTED 295
#define IDS_INVALID_IP_ADDRESS 296
#define IDS_INVALID_PRINTER_LIST 360
#define IDS_DEFINITION_MEMORY 361
#define IDS_UNKNOWN_PRINTER_PORT 362
#define IDS_PRINTER_NOT_RESTORED 364
#define IDS_INVALID_ENV_INDEX 365
#define IDS_SAVE_OFFSETS 504
// The start of the maker names, whose end, IDS_MAKER_LAST, is defined further down after the
// notes. With both ends included the range holds 30610 - 30600 + 1 = 11 ids, so a loop over it has
// to test with "less than or equal".
#define IDS_MAKER_FIRST 30600
// The model names take the 21 ids from 30620 to 30640, grouped by maker. A group can't grow in
// place because the next one follows without a gap. A new model needs a number after the last
// group, and the groups are then no longer contiguous.
#define IDS_MODEL_NOVAJET_CMYK 30620
#define IDS_MODEL_NOVAJET_850C 30621
#define IDS_MODEL_MARLO_K40 30622
#define IDS_MODEL_MARLO_K50 30623
#define IDS_MODEL_MARLO_K60 30624
#define IDS_MODEL_MARLO_TUNDRA 30625
#define IDS_MODEL_MARLO_K70 30626
#define IDS_MODEL_MARLO_K75 30627
#define IDS_MODEL_MARLO_L10 30628
#define IDS_MODEL_MARLO_L30 30629
#define IDS_MODEL_MARLO_SPL40 30630
#define IDS_MODEL_MARLO_SPL45 30631
#define IDS_MODEL_MARLO_L90 30632
#define IDS_MODEL_HP_1000 30633
#define IDS_MODEL_HP_2000 30634
#define IDS_MODEL_HP_3000 30635
#define IDS_MODEL_HP_5000 30636
#define IDS_MODEL_HP_OTHER 30637
#define IDS_MODEL_ROLAND_FJ500 30638
#define IDS_MODEL_ROLAND_FJ740 30639
#define IDS_MODEL_ROLAND_OTHER 30640
// For the first 13 models the short name is the model id plus 30: IDS_MODEL_MARLO_L90 is 30632 and
// its short name 30662. After that the rule ends: 30633 + 30 is IDS_SHORT_GENERIC, and 30638 + 30
// = 30668 is not defined, although the matching ROLAND short name exists at 30664.
#define IDS_SHORT_NOVAJET_CMYK 30650
#define IDS_SHORT_NOVAJET_850C 30651
#define IDS_SHORT_MARLO_K40 30652
#define IDS_SHORT_MARLO_K50 30653
#define IDS_SHORT_MARLO_K60 30654
#define IDS_SHORT_MARLO_TUNDRA 30655
#define IDS_SHORT_MARLO_K70 30656
#define IDS_SHORT_MARLO_K75 30657
#define IDS_SHORT_MARLO_L10 30658
#define IDS_SHORT_MARLO_L30 30659
#define IDS_SHORT_MARLO_SPL40 30660
#define IDS_SHORT_MARLO_SPL45 30661
#define IDS_SHORT_MARLO_L90 30662
#define IDS_SHORT_GENERIC 30663
#define IDS_SHORT_ROLAND_FJ500 30664
#define IDS_SHORT_ROLAND_FJ740 30665
#define IDS_NOTE_UNKNOWN_MODEL 30700
#define IDS_NOTE_UNKNOWN_MAKER 30701
#define IDS_NOTE_PRINTER_LIST_INCOMPLETE 30702
#define IDS_NOTE_UNKNOWN_PRINTER_SELECTED 30703
#define IDS_NOTE_ENV_INDEX_INCOMPLETE 30704
#define IDS_NOTE_NOT_AVAILABLE 30705
#define IDS_JOB_RUNNING_REFUSED 30706
#define IDS_JOB_SEPARATOR 30707
#define IDS_MAKER_LAST 30610
#define IDS_NOT_AVAILABLE_BOX 30708
#define IDS_ABOUT_TITLE 125
// Five notice lines, with five controls for them from IDC_ABOUT_LINE_FIRST. Taken in the same
// order, line n counted from 0 pairs 30720 + n with 30781 + n, so n = 2 gives 30722 and 30783. A
// sixth line would collide with IDS_ABOUT_OK at 30725.
#define IDS_ABOUT_LINE_FIRST 30720 /* 30720-30724: the About box's notices */
#define IDS_ABOUT_OK 30725
/* Controls of the ABOUT dialog */
#define IDC_ABOUT_PROGRAM 30780
#define IDC_ABOUT_LINE_FIRST 30781 /* 30781-30785 */

/* ---- colour ---- */
#define IDS_PROFILE_WRONG_SPACE 307
#define IDS_PROFILE_NOT_VALID 308
#define IDS_CMS_NOT_LOADED 310
#define IDS_INLINE_PROFILE_NUMBER 683
#define IDS_EMBEDDED_PROFILE_IN_USE 684
/* Used by the colour code, defined with their owners' strings. */
#ifndef IDS_CAPTION_ICC_ERROR
#define IDS_CAPTION_ICC_ERROR 117
#endif
#ifndef IDS_FILE_NOT_FOUND
#define IDS_FILE_NOT_FOUND 200
#endif
#ifndef IDS_INLINE_PROFILE_ERROR
// The name is not defined before this point, so this definition takes effect when the header is
// read from the top. The readers section defines it again without an #ifndef, which compiles only
// while both say 349.
#define IDS_INLINE_PROFILE_ERROR 349
#endif

/* ---- colour files: enciphered profiles, named colours, linearisation files ---- */
#define IDS_PANTONE_CACHE_OFF 312
#define IDS_PANTONE_CACHE_PARTIAL 313
#define IDS_COLOR_MATCHING_NOT_ACTIVE 316
#define IDS_LAB_NO_OUTPUT_PROFILES 318
#define IDS_SPOT_NO_OUTPUT_PROFILES 319
#define IDS_DECRYPTION_ERROR 320
#define IDS_NO_LINEARIZATION 323
#define IDS_LINEARIZATION_FILE_ERROR 324
#define IDS_DMAX_TOO_LIGHT 325
#define IDS_LINEARIZATION_CANCEL 326
#define IDS_LINEARIZATION_MISSING_DATA 341
#define IDS_COLOR_MATCHING_ERROR 347
#define IDS_LAB_TO_CMYK_NO_PROFILE 668
#define IDS_CMYK_SPOT_NO_PROFILE 669
#define IDS_LAB_TO_RGB_NO_PROFILE 670
#define IDS_RGB_SPOT_NO_PROFILE 671
#define IDS_LAB_TO_CMYK_INHIBITED 672
#define IDS_LAB_TO_RGB_INHIBITED 673
#define IDS_CMYK_SPOT_INHIBITED 674
#define IDS_RGB_SPOT_INHIBITED 675
/* Used by the colour files, defined with their owners' strings. */
#define IDS_MEMORY_ALLOCATION_ABORT 204
#define IDS_ERROR_CODE 647
#define IDS_LINEARIZATION_MEMORY 322
/* Named-colour library resources: types "User1".."User3". */
#define IDR_NAMED_COLOR_LIBRARY_1 5100
// Each of the three libraries has its own resource type as well as its own id, and a lookup needs
// both to match: 5101 is found under "User2" and not under "User1".
#define IDR_NAMED_COLOR_LIBRARY_2 5101
#define IDR_NAMED_COLOR_LIBRARY_3 5102

/* ---- display cache ---- */
#define IDS_DISPLAY_BITMAP_ERROR 245
#define IDS_DISPLAY_BITMAP_LOWER 642

/* ---- preview window commands ---- */
#define IDC_DISPLAY_ZOOM_BOX 109
// The zoom box numbers 109 and 110 are also used by the menu bar and tool bar of the job-queue
// pane. Control ids need to be unique only among the children of one parent window, so the right
// parent has to be passed when a control is looked up by number.
#define IDC_LAYOUT_ZOOM_BOX 110
#define CMD_LAYOUT_PREVIOUS_SAVED 102 /* the layout window's saved-layout buttons */
#define CMD_LAYOUT_NEXT_SAVED 103
// A restore command carries its index in its number: subtracting 200 gives the offset from the
// saved layout shown first, so 207 means the first one shown plus 7. The range ends at 299, which
// leaves room for 100 layouts at a time, and an offset of 100 or more must not be turned into a
// command.
#define CMD_LAYOUT_RESTORE_FIRST 200 /* 200..299: restore the saved layout shown first + n */
#define CMD_LAYOUT_RESTORE_LAST 299
// The preview commands, like the layout ones above, are greater than CMD_LAST. A test for the main
// window's range 1 to 85 does not cover them, so they need their own cases. The number 1328 is not
// defined in this run.
#define CMD_PREVIEW_ZOOM_TO_MARQUEE 1321
#define CMD_PREVIEW_ZOOM_UP 1322
#define CMD_PREVIEW_ZOOM_DOWN 1323
#define CMD_PREVIEW_BEST_FIT 1324
#define CMD_PREVIEW_CROP 1325
#define CMD_PREVIEW_CROP_TO_SIZE 1326
#define CMD_PREVIEW_TILE 1327
#define CMD_PREVIEW_CHANGE_TILES 1329
#define IDS_ALREADY_TILED 305
#define IDS_CROP_HINT 306
#define IDS_SAVE_CROP_BOX 502
/* The layout window: deleting an item's cached preview. */
#define IDS_DELETE_DISPLAYED_BITMAP 513
#define IDS_CAPTION_ARE_YOU_SURE 118
/* The job display's system menu: command and string ids alike. */
#define SYSCMD_ZOOM_TO_MARQUEE 83
// System menu commands arrive as WM_SYSCOMMAND, apart from WM_COMMAND, which is why 83-85 can also
// be main window commands. The usual mask 0xFFF0 must not be applied before comparing with these
// ids: 83 to 93 differ only in their low four bits, and all of them would become 80.
#define SYSCMD_ZOOM_UP 84
#define SYSCMD_ZOOM_DOWN 85
#define SYSCMD_BEST_FIT 86
#define SYSCMD_CROP 87
#define SYSCMD_TILE 88
#define SYSCMD_SAVE 89
#define SYSCMD_RESTORE 90
#define SYSCMD_CHANGE 91

/* ---- preview mouse editing ---- */
#define IDS_DRAG_TIMER_ERROR 253

/* ---- readers ---- */
#define IDS_FILE_NOT_FOUND 200
#define IDS_READ_ERROR 201
#define IDS_INVALID_ILLUSTRATION 206
#define IDS_BAD_BITS_PER_PIXEL 207
#define IDS_EARLY_END_OF_FILE 226
#define IDS_NO_BOUNDING_BOX 244
#define IDS_INLINE_PROFILE_ERROR 349
#define IDS_MOVING 657
#define IDS_TO_ERROR_QUEUE 660
#define IDS_CORRUPT_IMAGE_DATA 30900
#define IDS_JPEG_DATA_ERROR 30901
#define IDS_RASTER_NOT_SCALED 30902
#define IDS_READY_COMPRESSION 30903

/* ---- interp ---- */
#define IDS_INTERP_NO_JOB 208
#define IDS_INTERP_INIT_ERROR 224
#define IDS_INTERP_CANNOT_CONVERT 243
#define IDS_INTERP_TEMP_FILE 246
#define IDS_INTERP_MEMORY_CHECK 263
#define IDS_INTERP_FONT_CANCEL 299
#define IDS_INTERP_RIP_DELAY 661
#define IDS_INTERP_SUSPEND_RIP 662
#define IDS_INTERP_WAIT_LAST_BAND 663
#define IDS_INTERP_RIP_RUNNING 664
#define IDS_INTERP_LAST_BAND_DONE 665
#define IDS_INTERP_REVISION 2027
#define IDS_INTERP_BUILDING_DISPLAY 2029
#define IDS_INTERP_INTERPRETING 2030
#define IDS_INTERP_SENDING 2031
#define IDS_INTERP_ENCAPSULATING 2036
#define IDS_INTERP_PRESS_ESC 2065
#define IDS_INTERP_MESSAGE 31000
#define IDS_INTERP_THREAD_FAILED 31001
#define IDS_INTERP_EVENT_FAILED 31002
#define IDS_INTERP_LINE_CONTINUED 31003

/* ---- families ---- */
/* Strings of the output jobs, the raster writer and the ink sets */
#define IDS_PRINTER_INIT_ERROR 241
#define IDS_SPECIAL_PRINT_INVALID 289
#define IDS_SPECIAL_PRINT_NO_MEMORY 297
#define IDS_SPECIAL_PRINT_MASK_IN_USE 2057
#define IDS_LAB_NEEDS_PROFILE 317
#define IDS_UNKNOWN_PRINTER 339
#define IDS_COUNT_ERROR_IN_LINE 340
#define IDS_SEPARATIONS_INHIBITED 373
#define IDS_SEPARATION_WRITE_ERROR 374
#define IDS_SEPARATIONS_NOT_PRINTABLE 375
#define IDS_PROFILE_KIND_RGB 2043
#define IDS_PROFILE_KIND_SPOT 2047
#define IDS_SPOTS 2056

/* ---- spots ---- */
/* Strings: spot colours and ink sets */
#define IDS_PRESEPARATED_ERROR 281
#define IDS_CMYK_ONLY_PRINTER 301
#define IDS_NO_INSTALLED_INK_SPOT 315
#define IDS_OVERWRITE_SPOT 507
#define IDS_FAST_SEPARATION_SPOTS 632
#define IDS_FAST_SEPARATION_SPOT_IGNORED 633
#define IDS_SPOTS_ADDED 666
#define IDS_SPOTS_DUPLICATE 667
// These continue the ink strings from 2755, with light inks at 2756-2759 and hex inks from 2760.
// The four process colours have the same order in both groups, so a hex ink is its light ink plus
// 4: yellow is 2758 and 2762. Orange and green have no light partner.
#define IDS_INK_LIGHT_CYAN 2756
#define IDS_INK_LIGHT_MAGENTA 2757
#define IDS_INK_LIGHT_YELLOW 2758
#define IDS_INK_LIGHT_BLACK 2759
#define IDS_INK_HEX_CYAN 2760
#define IDS_INK_HEX_MAGENTA 2761
#define IDS_INK_HEX_YELLOW 2762
#define IDS_INK_HEX_BLACK 2763
#define IDS_INK_HEX_ORANGE 2764
#define IDS_INK_HEX_GREEN 2765
#define IDS_INK_WHITE 2769
#define IDS_INK_CLEAR 2770

#endif

/* ---- bandpath ---- */
#define IDS_HIGH_QUALITY_SCREENING_ERROR 348

/* ---- bandrender ---- */
#define IDS_OFFSETS_TOO_LARGE 227
// This part of the header comes after the #endif of the include guard, so its definitions are read
// again at each inclusion. That is legal because the repeated text is identical; a typedef, enum
// or struct placed here would fail on the second inclusion. Only further #define lines of this
// kind belong below this point.
#define IDS_INITIAL_BUFFER_TOO_SMALL 231
#define IDS_CROP_MARKS_INHIBITED 276
#define IDS_SIX_COLOR_INHIBITED 288
#define IDS_BAND_NOT_DELIVERED 31200
#define IDS_NO_OUTPUT_DESTINATION 31201

/* ---- layouta ---- */
#define IDS_CAPTION_GRIDS 195
#define IDS_IMAGE_WILL_NOT_FIT 249
#define IDS_FILE_ALREADY_IN_LAYOUT 252
#define IDS_STEP_REPEAT_NOT_IN_LAYOUT 255
#define IDS_NO_ROOM_STEP_REPEAT 257
#define IDS_LAYOUT_MEMORY_ERROR 292
#define IDS_IMAGE_DOES_NOT_FIT 303
#define IDS_OVERSET_CANCELLED 304
#define IDS_GRID_IMAGE_TOO_BIG 368
#define IDS_NO_FREE_GRID_CELL 370
#define IDS_GRID_DROP_OUTSIDE 371
#define IDS_GRID_CELL_TAKEN 372
#define IDS_GRID_IMAGES_REMOVED 526
#define IDS_REMOVE_IMAGE 254
#define IDS_DELETE_ALL_DUPLICATES 500
#define IDS_SIZE_NO_ACTION 600
#define IDS_SIZE_ABORT_PRINT 601
#define IDS_SIZE_DELETING 602
#define IDS_SIZE_REPOSITIONED 603
#define IDS_LAYOUT_REPOSITIONED 611
/* ---- layoutb ---- */
#define IDS_NO_LAYOUT_IMAGES 250
#define IDS_SIZE_DISCREPANCY 256
#define IDS_LAYOUT_MEMORY_ERROR 292
#define IDS_CUT_MARK_FILE_NOT_CREATED 328
#define IDS_CONVERTING_LAYOUT_RESOLUTION 604
#define IDS_NO_PROCESSING_NEEDED 625
#define IDS_DUPLICATE_FILE 626
#define IDS_BUILDING_CROP_MARK_FILE 2064
#define IDS_WORD_PAGE 2561
#define IDS_LAYOUT_OVERLAP_TOO_WIDE 31600
/* ---- writer ---- */
#define IDS_TCPIP_PORT_INVALID 294
#define IDS_PORT_UNAVAILABLE 338
#define IDS_CANCELLING_PRINT 644
#define IDS_PRINTER_ACCEPTS_ECP 2040
#define IDS_RTL_FILE 2359
#define IDS_DESTINATION_WRITE_FAILED 31300
#define IDS_OUTPUT_PROFILE_MISSING 321
#define IDS_OUTPUT_PROFILE_CHANNELS 332
/* ---- bandrest ---- */
#define IDS_JOB_TITLE_ERROR 259
#define IDS_SEPARATING_PLANES 802
#define IDS_CREATING_TIFF 2032
#define IDS_CREATING_SCITEX_CT 2033
#define IDS_CREATING_RTL 2034
#define IDS_CALIBRATION_PRINT 2060

/* ---- rasterfile ---- */
#define IDS_TOO_MANY_STRIPS 229

/* ---- shellfiles ---- */
/* Strings: spooler definition file, help */
#define IDS_NO_MEMORY_FOR_QUEUES 270
#define IDS_HELP_LIBRARY 2521
#define IDS_HELP_FILE_MISSING 30760
/* Strings and controls: environment files and the SAVEENVIRONMENT prompt */
#define IDS_SAVE_ALL_CHANGES 515
#define IDS_ENVIRONMENT_SAVED_IN 645
#define IDS_ENVIRONMENT_RESTORED_FROM 646
#define IDS_CURRENT_ENVIRONMENT 689
#define IDS_BUTTON_SAVE 4301
#define IDS_BUTTON_CANCEL 4304
#define IDS_BUTTON_SAVE_AS 4321
#define IDS_BUTTON_NO 4323
#define IDC_ENV_CURRENT_LABEL 4851
#define IDC_ENV_FILE_NAME 4852
#define IDC_ENV_QUESTION 4853
/* Strings: progress of a job and the job information lines */
#define IDS_PIXEL_OFFSET 655
#define IDS_FILE_TYPE 2367
#define IDS_WORD_TILE 2529
#define IDS_WORD_PIXELS 2544
// The long unit names are in another order than the short ones: centimeters stand before
// millimeters here, while IDS_UNIT_MM stands before IDS_UNIT_CM. Inches go from 2542 to 2553 by
// adding 11, but millimeters at 2546 would then give 2557, which is meters. Each unit needs an
// explicit pair.
#define IDS_UNIT_NAME_POINTS 2539
#define IDS_UNIT_NAME_INCHES 2542
#define IDS_UNIT_NAME_FEET 2543
#define IDS_UNIT_NAME_CENTIMETERS 2545
#define IDS_UNIT_NAME_MILLIMETERS 2546
#define IDS_UNIT_NAME_METERS 2547
#define IDS_UNIT_PTS 2549
#define IDS_UNIT_IN 2552
#define IDS_UNIT_PPI 2559
#define IDS_UNIT_PPM 2560
#define IDS_WORD_DIMENSIONS 2566
#define IDS_WORD_PATH 2591
#define IDS_WORD_FILE 2592
#define IDS_WORD_RESOLUTION 2594
// The descriptions of the file types are not one unbroken run: after 30780 the next is 30786, so a
// position can't simply be added to this first id. The queue has a separate set of type texts,
// IDS_QTYPE_, and a new type needs an entry in each set that has to show it.
#define IDS_TYPE_SCITEX_CT 30770
#define IDS_TYPE_CMYK 30771
#define IDS_TYPE_POSTSCRIPT 30772
#define IDS_TYPE_SSD 30773
#define IDS_TYPE_RGB 30774
#define IDS_TYPE_BINARY 30775
#define IDS_TYPE_LAYOUT 30776
#define IDS_TYPE_TITLE_FILE 30777
#define IDS_TYPE_COLOR_MAPPED 30778
#define IDS_TYPE_MONOCHROME 30779
#define IDS_TYPE_TARGA 30780
#define IDS_TYPE_IMAGE_FILE 30786
#define IDS_TYPE_PRESEPARATED 30787
#define IDS_TYPE_SCITEX_LINEWORK 30788
#define IDS_TYPE_LW_CT_MERGE 30789
#define IDS_TYPE_PDF_FILE 30790
#define IDS_TYPE_PPM_FILE 30791
#define IDS_TYPE_BMP_FILE 30792
#define IDS_TYPE_RTL_FILE 30793
#define IDS_TYPE_DCS_FILE 30794
#define IDS_TYPE_LAB 30795
#define IDS_TYPE_CROP_MARK_FILE 30796
#define IDS_TYPE_JPEG_FILE 30797
#define IDS_QUALIFIER_TIFF 30798
#define IDS_QUALIFIER_POSTSCRIPT 30799
#define IDS_QUALIFIER_TARGA 30800
/* Controls of the PROGRESS dialog (and the FILEINFO window's lines) */
#define IDC_INFO_FILE 176
// The same control numbers serve the PROGRESS dialog and the FILEINFO window. Code that fills
// these lines can work on either one, provided it is given the window handle that the number
// belongs to.
#define IDC_INFO_PATH 177
#define IDC_INFO_FILE_TYPE 178
#define IDC_INFO_BAR 179
#define IDC_INFO_ACTIVITY 180
#define IDC_INFO_NOTE 181
#define IDC_INFO_DIMENSIONS 182
#define IDC_INFO_PIXELS 188
#define IDC_INFO_RESOLUTION 189
#define IDC_INFO_PIXEL_OFFSET 191
#define IDC_INFO_PAGE 192
#define IDC_INFO_HINT 194
/* Strings: output file name templates */
#define IDS_TEMPLATE_NAMES_TAKEN 30761
/* ---- tiling and layout files ---- */
#define IDS_TILE_EXCEEDS_AREA 274
#define IDS_TILE_BELOW_MINIMUM 275
#define IDS_TILES_NOT_FULL_IMAGE 691
#define IDS_TILE_EDIT_MEMORY 302
#define IDS_LAYOUTS_NOT_PRINTED 293
#define IDS_TILING_REFUSED 31720
#define IDS_LAYOUT_FILE_REFUSED 31721
/* ---- option dialogs: framework, general, spooler and ink balance dialogs ---- */
/* Strings: messages */
#define IDS_VALUE_ABOVE_MAXIMUM 216
#define IDS_VALUE_BELOW_MINIMUM 217
#define IDS_FILE_READ_ONLY 223
#define IDS_RESTART_TO_APPLY 228
#define IDS_TOO_MANY_SEARCH_PATHS 264
#define IDS_TOO_MANY_QUEUES 268
#define IDS_CREATE_QUEUE_FOLDER 277
#define IDS_SPOOLER_RUNNING_NO_CHANGES 280
#define IDS_QUEUE_FOLDER_NOT_CREATED 283
#define IDS_PROPERTY_SHEET_ERROR 337
#define IDS_CONVERT_AS_TITLE 2072
#define IDS_DIROPEN_TITLE 9104 /* "Select a Directory", the chooser's caption */
/* Strings: dialog titles */
#define IDS_TITLE_OUTOPTS 141
#define IDS_TITLE_JAWSOPTS 142
#define IDS_TITLE_JAWSADVOPTS 143
#define IDS_TITLE_MISCOPTS 168
#define IDS_TITLE_WINOPTS 172
/* Strings: control labels of the option dialogs, 9100-9399 */
#define IDS_LABEL_OK 9100
#define IDS_LABEL_CANCEL 9101
#define IDS_LABEL_HELP 9102
#define IDS_LABEL_FIND 9103
// A label's id is this first id plus its position in the label table, so the table and the strings
// have to be changed together: a row inserted in the middle shifts the text of all rows after it.
// The run holds 20 labels, and a 21st would read 9130, the first label of the next dialog.
#define IDS_OUTOPTS_LABEL_FIRST 9110 /* 9110-9129, in the order of kOutOptsLabels */
#define IDS_JAWSOPTS_LABEL_FIRST 9130 /* 9130-9159 */
#define IDS_JAWSADV_LABEL_FIRST 9160 /* 9160-9164 */
#define IDS_MISCOPTS_LABEL_FIRST 9170 /* 9170-9179 */
#define IDS_WINOPTS_LABEL_FIRST 9180 /* 9180-9199 */
#define IDS_RGBOPTS_LABEL_FIRST 9200 /* 9200-9229 */
#define IDS_TITLE_RGBOPTS 9105
#define IDS_TITLE_SPOOLER 9106
#define IDS_TITLE_SPOOLSPECIAL 9107
#define IDS_SPOOLER_LABEL_FIRST 9230 /* 9230-9269, in the order of kSpoolerLabels */
// These four are the tail of the spooler label run: 9266 is 9230 + 36. They have a name of their
// own so that the combo box can be filled without knowing that position. If the labels are moved
// or renumbered, this id has to move with them.
#define IDS_FLUSH_MODE_FIRST 9266 /* 9266-9269, the flush modes of combo 111 */
#define IDS_SPOOLSPECIAL_LABEL_FIRST 9270 /* 9270-9289 */
/* Unnamed statics and group boxes of the option dialogs: 7000-7199 */
#define IDC_OPT_STATIC_FIRST 7000
/* Controls named by number in the dialogs' binding tables (101-129, 331-370,
 * 551-559, 589-592, 776-780, 881-890, 936, 1826-1840, 3052-3064, 3352) keep
 * their numbers. */
#define IDC_OPT_OK 3
// The option dialogs give their buttons the numbers 3 and 4 and not the Windows values IDOK (1)
// and IDCANCEL (2). A dialog procedure has to test for IDC_OPT_OK, because a case for IDOK does
// not see a click on a button numbered 3.
#define IDC_OPT_HELP 4
#define IDC_SUPPORT_PICTURE 936
#define IDB_SUPPORT_PICTURE 5008
/* DIROPEN: the directory chooser's own button */
#define IDC_DIROPEN_SELECT 1280
/* Strings: separation files */
#define IDS_SEPARATIONS_ONE_PER_LAYOUT 376
#define IDS_SPOT_SEPARATION_IN_EFFECT 692
#define IDS_WORD_SEPARATION 2590
/* Strings: picture replacement */
#define IDS_APR_SEARCH 334
#define IDS_APR_NOT_FOUND 335
#define IDS_APR_BAD_CALL 336
/* ---- printer set-up sheet (commands 39-41) and the Marlo Setup page ---- */
#define IDD_MARLO_SETUP 2477
// The set-up sheet has one template for adding and one for editing, while the commands 39, 40 and
// 41 stand for add, edit and remove. The texts further down come in three sets, so the remove case
// differs in its strings although it has no template id of its own here.
#define IDD_ADD_PRINTER 2491
#define IDD_EDIT_PRINTER 2492
/* Strings: messages of the set-up sheet */
#define IDS_PRINTER_NAME_EXISTS 363
#define IDS_PRINTER_NAME_MISSING 517
#define IDS_ADD_PRINTER_QUESTION 519
#define IDS_CHANGE_PRINTER_QUESTION 520
#define IDS_ONE_PRINTER_REQUIRED 521
/* Strings: set-up sheet texts, 33400-33429, in the order of their use */
#define IDS_SETUP_WORD_ADD 33400
#define IDS_SETUP_WORD_EDIT 33401
#define IDS_SETUP_WORD_REMOVE 33402
#define IDS_SETUP_WORD_PRINTER 33403
// Three texts per action, for the controls 5032, 5033 and 5034. With the action counted from 0 as
// add, edit, remove, the id is 33404 + 3 * action + (control - 5032). The hint 5033 for remove
// gives 33404 + 6 + 1 = 33411. The action words from 33400 have the same order.
#define IDS_SETUP_TEXTS_ADD 33404    /* 33404-33406: 5032, 5033, 5034 for add */
#define IDS_SETUP_TEXTS_EDIT 33407   /* 33407-33409: for edit */
#define IDS_SETUP_TEXTS_REMOVE 33410 /* 33410-33412: for remove */
#define IDS_SETUP_LABEL_MAKER 33413
#define IDS_SETUP_LABEL_MODEL 33414
#define IDS_SETUP_LABEL_PORT 33415
/* Strings: Marlo Setup page, 33440-33599 */
#define IDS_MARLO_PAGE_LABEL_FIRST 33440 /* 33440-33451, in the order of kMarloPageLabels */
#define IDS_MARLO_RESOLUTION_FIRST 33460 /* 12 resolution names */
#define IDS_MARLO_DOT_FIRST 33480        /* 10 dot-type names */
#define IDS_MARLO_WEAVE_FIRST 33500      /* 8 microweave names */
#define IDS_MARLO_INKS_FIRST 33510       /* 4 ink-count names */
// The list codes start at 4701 and the strings at 33520, so in consecutive order code 4738 is
// 33520 + 37 = 33557. Code 4760 does not fit this: the same sum would give 33579, which is why
// "None" has its own id below and needs a separate case.
#define IDS_MARLO_MEDIA_FIRST 33520      /* media names of codes 4701-4738; 4760 "None" */
#define IDS_MARLO_MEDIA_NONE 33559
/* Controls of templates 2477, 2491 and 2492 keep their numbers (918-935,
 * 589-592, 3456, 5026-5034); unnamed statics come from 7400-7449. */
#define IDC_PRINTER_NAME 5026
#define IDC_PRINTER_MAKER 5027
#define IDC_PRINTER_MODEL 5028
#define IDC_PRINTER_PORT 5029
#define IDC_PRINTER_ACTION 5030
#define IDC_PRINTER_TEXT_TOP 5032
#define IDC_PRINTER_TEXT_HINT 5033
#define IDC_PRINTER_LABEL_NAME 5034
// These three labels have fixed texts, 33413 to 33415, and numbers from the range for unnamed
// statics. The label of the name, 5034, is not among them because its text changes with the
// action. Each label needs its own number, since a control with a shared id can't be picked out to
// set its text.
#define IDC_PRINTER_LABEL_MAKER 7401
#define IDC_PRINTER_LABEL_MODEL 7402
#define IDC_PRINTER_LABEL_PORT 7403
/* Printer Settings sheet: page templates, tab and caption texts, messages */
#define IDD_PRINTER_GENERAL 2476
// The second name for template 2477, which is also IDD_MARLO_SETUP above. The macros are
// independent, so the compiler does not notice if only one of them is renumbered; change both
// together with the template.
#define IDD_PRINTER_MARLO_SETUP 2477
#define IDD_PRINTER_FILE_DELETION 2478
#define IDS_TAB_GENERAL 127
#define IDS_TAB_MARLO_SETUP 147
#define IDS_TAB_FILE_DELETION 188
#define IDS_TITLE_PRINTER_SETTINGS 144
#define IDS_LAYOUT_REPOSITIONED_RESOLUTION 609
#define IDS_LAYOUT_REPOSITIONED_SLUGS 610
#define IDS_LAYOUT_REPOSITIONED_MARGINS 612
#define IDS_LAYOUT_REPOSITIONED_CUT_MARKS 613
#define IDS_POSTSCRIPT_COLOR_CHANGED 627
#define IDS_ENTER_PAGE_DIMENSIONS 3113
#define IDS_BORDERLESS_IN_EFFECT 3122
#define IDS_PRINTER_LABEL_FIRST 9470 /* 9470-9499, in the order of kPrinterOptionsLabels */
// The string belongs to the choice by position: 9500 + (choice - 239), so choice 242 gives 9503
// and the last one, 246, gives 9507. The choices are control numbers, and a value outside 239-246
// has to be rejected before the subtraction.
#define IDS_UNIT_NAME_FIRST 9500     /* 9500-9507: the Units choices 239-246 */
/* Unnamed statics and group boxes of the Printer Settings pages: 7100-7119 */
#define IDC_PRINTER_GROUP_PORT 7100
// The numbers 7100-7119 are a part of the range 7000-7199 that the option dialogs use for unnamed
// statics. Other dialogs can use them again, but inside one dialog a number must not occur twice.
#define IDC_PRINTER_PORT_LABEL 7101
#define IDC_PRINTER_UNITS_LABEL 7102
#define IDC_PRINTER_GROUP_PAGE 7103
#define IDC_PRINTER_WIDTH_LABEL 7104
#define IDC_PRINTER_HEIGHT_LABEL 7105
#define IDC_PRINTER_IN_LABEL 7106
#define IDC_PRINTER_DOWN_LABEL 7107
#define IDC_PRINTER_GROUP_ROTATE 7108
#define IDC_PRINTER_ROTATE_TEXT 7109
#define IDC_PRINTER_GROUP_DELETE 7110
#define IDC_PRINTER_DELETE_TEXT 7111
#define IDC_PRINTER_FILES_LABEL 7112
#define IDC_PRINTER_PERCENT_LABEL 7113
/* Controls of the Printer Settings pages named by number in its binding
 * table (233, 234, 239, 248, 266, 267, 286-289, 2976, 2990, 2994, 5001-5006)
 * keep their numbers. */
/* Strings: the spooler's gathered layout, 9600-9609 */
#define IDS_FLUSH_IMMEDIATE 9600
#define IDS_FLUSH_BY_DEPTH 9601
#define IDS_FLUSH_BY_AREA 9602
#define IDS_FLUSH_ON_TIME_OUT 9603
#define IDS_PRINTING_INHIBITED 9604
#define IDS_MOVED_FROM 9605
/* Strings: job lists, descriptors and the spooler */
#define IDS_QUEUE_ON_HOLD 5004
// The state texts are not consecutive: 5006 is defined much later as IDS_STATUS_PROCESSING, and
// done, cancelled and too wide are at 5013, 5020 and 5021. A job state therefore has to be mapped
// to its text case by case and not by addition.
#define IDS_QUEUE_READY 5005
#define IDS_QUEUE_PRINTING 5007
#define IDS_QUEUE_DONE 5013
#define IDS_QUEUE_DESCRIPTOR_TITLE 5015
#define IDS_QUEUE_PRIORITY 5019
#define IDS_QUEUE_CANCELLED 5020
#define IDS_QUEUE_TOO_WIDE 5021
// This number lies in the file-dialog label run 2301-2318, at position 1, so the queue shows the
// same string as that filter label. Changing the text for one changes it for the other. The other
// queue types have numbers of 2345 and above, outside that run.
#define IDS_QTYPE_CT 2302
#define IDS_QTYPE_POSTSCRIPT 2345
#define IDS_QTYPE_SSD 2347
#define IDS_QTYPE_LAYOUT 2349
#define IDS_QTYPE_TITLE_FILE 2350
#define IDS_QTYPE_TARGA 2351
#define IDS_QTYPE_IMAGE_FILE 2352
#define IDS_QTYPE_SCITEX_LINEWORK 2354
#define IDS_QTYPE_LW_CT_MERGE 2355
#define IDS_QTYPE_PDF 2356
#define IDS_QTYPE_PPM 2357
#define IDS_QTYPE_BMP 2358
#define IDS_QTYPE_DCS 2362
#define IDS_QTYPE_TIFF 2364
#define IDS_QTYPE_JPEG 2366
#define IDS_SPOOLER_NOT_STARTED 222
// This is an alias and not a new number, so the message caption follows the tab text if that is
// renumbered. It depends on IDS_TAB_FILE_DELETION being defined wherever the alias is used; the
// order of the two lines does not matter to the preprocessor.
#define IDS_CAPTION_FILE_DELETION IDS_TAB_FILE_DELETION /* "File deletion", 188 */
#define IDS_QUEUE_COPY_FAILED 5050
#define IDS_QUEUE_COPYING 5051
#define IDS_QUEUE_WORD_FILES 5052
#define IDS_AUTODELETE_ERROR 5053
#define IDS_RIP_ON 5054
#define IDS_RIP_OFF 5055
#define IDS_IMAGE_TOO_BIG_AREA 5056
#define IDS_RIP_OFF_FATAL 5057
#define IDS_MOVE_COPY_ONLY 5058
#define IDS_ADDED_TO_LAYOUT 5059
#define IDS_SIZE_KB 5060
#define IDS_SIZE_MB 5061
#define IDS_SIZE_GB 5062
#define IDS_QUEUE_MOVE_FAILED 5063
/* The job-queue pane: controls, tool-bar pictures and texts (9610-9679) */
#define IDC_QUEUE_JOB_LIST 101
#define IDC_QUEUE_DONE_LIST 102
#define IDC_QUEUE_JOB_CAPTION 103
#define IDC_QUEUE_DONE_CAPTION 104
#define IDC_QUEUE_SEPARATOR 106
#define IDC_QUEUE_PRINTER_COMBO 107
#define IDC_QUEUE_ENVIRONMENT_COMBO 108
#define IDC_QUEUE_MENU_BAR 109
#define IDC_QUEUE_TOOL_BAR 110
#define IDC_QUEUE_OPEN 111
#define IDC_QUEUE_CANCEL 112
#define IDC_QUEUE_PRINT_NOW 113
#define IDC_QUEUE_ACTIVATE 114
#define IDC_QUEUE_DELETE 115
#define IDC_QUEUE_HOLD 116
#define IDC_QUEUE_PRINTER_SETTINGS 117
#define IDC_QUEUE_ICC_OPTIONS 118
#define IDC_QUEUE_COLOR_ADJUSTMENTS 119
#define IDC_QUEUE_LINEARIZATION 120
#define IDC_QUEUE_MESSAGES 121
#define IDC_QUEUE_RECEIVE_ON_HOLD 4901
#define IDC_QUEUE_RIP_ON 4903
#define IDC_QUEUE_RIP_OFF 4904
// A picture with a disabled form has it at the next number: 5030 enabled, 5031 disabled. This
// holds for activate, cancel, delete, hold and print now only. For a picture without one, adding 1
// gives another button's picture: 5034 + 1 is the delete picture.
#define IDB_QUEUE_ACTIVATE 5030 /* 5031 disabled */
#define IDB_QUEUE_CANCEL 5032   /* 5033 disabled */
#define IDB_QUEUE_COLOR 5034
#define IDB_QUEUE_DELETE 5035   /* 5036 disabled */
#define IDB_QUEUE_HOLD 5037     /* 5038 disabled */
#define IDB_QUEUE_ICC 5039
#define IDB_QUEUE_LINEARIZATION 5040
#define IDB_QUEUE_MESSAGES 5041
#define IDB_QUEUE_OPEN 5042
#define IDB_QUEUE_PRINTER 5043
#define IDB_QUEUE_PRINT_NOW 5044 /* 5045 disabled */
#define IDS_PANE_FILE 9610
#define IDS_PANE_PRINTER 9611
#define IDS_PANE_ENVIRONMENT 9612
#define IDS_PANE_OPTIONS 9613
#define IDS_PANE_HELP 9614
#define IDS_PANE_OPEN 9615
#define IDS_PANE_CANCEL 9616
#define IDS_PANE_PRINT_NOW 9617
#define IDS_PANE_ACTIVATE 9618
#define IDS_PANE_DELETE 9619
#define IDS_PANE_HOLD 9620
#define IDS_PANE_PRINTER_SETTINGS 9621
#define IDS_PANE_ICC_OPTIONS 9622
#define IDS_PANE_COLOR_ADJUSTMENTS 9623
#define IDS_PANE_LINEARIZATION 9624
#define IDS_PANE_DISPLAY_MESSAGES 9625
#define IDS_PANE_RELOAD_MENU 9626
#define IDS_PANE_RIP 9627
#define IDS_PANE_ON 9628
#define IDS_PANE_OFF 9629
#define IDS_PANE_RECEIVE_ON_HOLD 9630
#define IDS_PANE_JOB_LIST 9631
#define IDS_PANE_DONE_LIST 9632
#define IDS_PANE_FILE_NAME 9633
#define IDS_PANE_STATUS 9634
#define IDS_PANE_COPIES 9635
#define IDS_PANE_DIMENSIONS 9636
#define IDS_PANE_FILE_TYPE 9637
#define IDS_PANE_FILE_SIZE 9638
#define IDS_PANE_DATE_TIME 9639
#define IDS_PANE_PAGES 9640
#define IDS_PANE_EXIT 9641
#define IDS_PANE_ADD 9642
#define IDS_PANE_EDIT 9643
#define IDS_PANE_REMOVE 9644
#define IDS_PANE_SAVE 9645
#define IDS_PANE_SAVE_AS 9646
#define IDS_PANE_CONTENTS 9647
#define IDS_PANE_MARLO_SUPPORT 9648
#define IDS_PANE_ABOUT 9649
#define IDS_PANE_PRINT_DEFINITIONS 9650
#define IDS_PANE_CANCELLING_JOB 9652
#define IDS_PANE_ENV_WHILE_PRINTING 9653
#define IDS_PANE_NO_ENVIRONMENTS 9654
/* Spot colour sheet: templates (pages) 2456-2459 */
#define IDD_SPOT_DEFINITIONS 2456
#define IDD_SPOT_INK_SETS 2457
#define IDD_SPOT_SEPARATIONS 2458
#define IDD_SPOT_PATHS 2459
/* Spot colour sheet controls named in its binding table (791-878 keep their numbers) */
#define IDC_SPOT_SUFFIXES_ALIKE 808
#define IDC_SPOT_NAMED_USE_LAB 809
#define IDC_SPOT_NAME_COMBO 810
#define IDC_SPOT_ADD 811
#define IDC_SPOT_EDIT 812
#define IDC_SPOT_DELETE 813
#define IDC_SPOT_OVERWRITE 818
#define IDC_SPOT_SEARCH 820
#define IDC_INK_SET_COMBO 821
#define IDC_SPOT_SWATCH_CMYK 857
#define IDC_SPOT_SWATCH_RGB 858
#define IDC_SPOT_IMPORT 859
#define IDC_SPOT_IMPORT_PS 860
#define IDC_SPOT_SELECT_FILE 861
#define IDC_SPOT_SAVE_FILE 862
#define IDC_SPOT_LAST_FILE 876
#define IDC_SPOT_CLEAR_LAST_FILE 877
#define IDC_SPOT_CLEAR_ALL 878
/* Strings: spot colour import and the spot colour sheet, 9700-9799 */
#define IDS_INVALID_SPOT_FILE 9700
#define IDS_SPOT_IN_ERROR 9701
#define IDS_SPOTS_IMPORT_ADDED 9702
#define IDS_SPOTS_IMPORT_CHANGED 9703
#define IDS_TITLE_SPOT_SHEET 9704
#define IDS_PAGE_SPOT_DEFINITIONS 9705
#define IDS_PAGE_INK_SETS 9706
#define IDS_PAGE_SEPARATIONS 9707
#define IDS_PAGE_SPOT_PATHS 9708
// One run of 80 ids serves the labels and item texts of the spot colour sheet. The messages start
// directly behind it at 9790, so position 80 would show IDS_TOO_MANY_INKS as a label.
#define IDS_SPOT_LABEL_FIRST 9710 /* 9710-9789: the spot sheet's labels and item texts */
#define IDS_TOO_MANY_INKS 9790
#define IDS_INVALID_INK_ORDER 9791
#define IDS_DELETING_INSTALLED_INK 9792
/* Strings 822-833: the names of the ink sets of the same ids */
/* ICC Profile Options sheet: pages, texts (10100-10139) and unnamed statics
 * (7200-7219); its controls keep the numbers of its binding table (661-769). */
#define IDD_INPUT_PROFILES 2462
#define IDD_SIMULATION_PROFILES 2464
#define IDS_TITLE_ICC_SHEET 10100
#define IDS_PAGE_INPUT_PROFILES 10101
#define IDS_PAGE_SIMULATION_PROFILES 10102
#define IDS_PROFILE_ON 10103
#define IDS_PROFILE_OFF 10104
#define IDS_DEVICE_LINK 10105
// The first and the last name match the standard ICC rendering intents, 0 for perceptual and 3 for
// absolute colorimetric, so the intent is added unchanged: absolute gives 10106 + 3 = 10109. The
// next id is the first label, so an intent above 3 has to be caught before the addition.
#define IDS_INTENT_FIRST 10106 /* 10106-10109: Perceptual ... Absolute Colorimetric */
#define IDS_ICC_LABEL_FIRST 10110 /* 10110-10122, in the order of the pages' label tables */
/* Color Adjustments sheet and the curve editor: pages, texts (10140-10179) and
 * unnamed statics (7230-7299); controls keep their binding tables' numbers
 * (501-528, 602-626, 1751-1788, 3309, 4814-4817). */
#define IDD_ADJUSTMENTS 2472
#define IDS_TITLE_ADJUSTMENTS_SHEET 10140
#define IDS_PAGE_ADJUSTMENTS 10141
#define IDS_TITLE_EDIT_CURVE 10142
#define IDS_WORD_CURVE 10143
#define IDS_WORD_BRIGHTNESS 10144
#define IDS_PROCESS_INK_FIRST 10145 /* 10145-10148: the process inks' default names */
#define IDS_ADJUST_LABEL_FIRST 10150 /* 10150-10152, in the order of the page's label table */
#define IDS_CURVE_LABEL_FIRST 10153 /* 10153-10158, in the order of the editor's label table */
// The 21 ids from "0% =" to "100% =" fit steps of 5 percent: 25% is position 5 and gives 10164,
// and 100% is position 20 and gives 10179. A curve with another number of points needs another set
// of labels, as 10180 is already the title of the linearization sheet.
#define IDS_CURVE_POINT_LABEL_FIRST 10159 /* 10159-10179: "0% =" ... "100% =" */
/* Linearization Options sheet: pages, texts (10180-10219) and unnamed statics
 * (7300-7319); controls keep their binding table's numbers (1411-1714). */
#define IDD_LIN_GENERAL 2486
#define IDD_LIN_HUEGAUGE 2488
#define IDS_TITLE_LIN_SHEET 10180
#define IDS_PAGE_LIN_GENERAL 10181
#define IDS_PAGE_LIN_HUEGAUGE 10182
#define IDS_LIN_TARGET_SENT 10183
#define IDS_HUEGAUGE_NOT_FOUND 10184
#define IDS_HUEGAUGE_NOT_STARTED 10185
#define IDS_LIN_DMAX_QUESTION 10186
#define IDS_LIN_METHOD_FIRST 10187 /* 10187-10188: the chroma methods */
#define IDS_LIN_LABEL_FIRST 10190 /* 10190-10208, in the order of the pages' label tables */
/* Strings: slug pages */
#define IDS_CT_NAME_ERROR 267
#define IDS_BUILDING_TITLE_FILE 2037
#define IDS_WORD_NONE 2526
#define IDS_WORD_ROW 2531
#define IDS_WORD_COLUMN 2533
#define IDS_PRINTER_SETUP_FILE 3032
/* Change Tiles dialog (CHANGETILES): title 170, labels 10470-10489; its
 * controls keep the numbers of its binding table (1017-1086) and of its
 * label rows (3431-3437). */
#define IDS_TITLE_CHANGETILES 170
#define IDS_CHANGETILES_LABEL_FIRST 10470 /* 10470-10485, in the order of the dialog's label table */
#define IDC_CT_COLUMNS 1017
#define IDC_CT_ROWS 1018
#define IDC_CT_RESTRICT_ALL 1019
#define IDC_CT_RESTRICT_ROW 1020
#define IDC_CT_RESTRICT_COLUMN 1021
#define IDC_CT_RESET 1024
#define IDC_CT_UNDO_TILING 1025
#define IDC_CT_SELECTION 1026
// With row and column counted from 0 in the visible 4 x 4 window, the first of a tile's two fields
// is 1033 + 2 * (4 * row + column). Row 2, column 3 gives 1055 and 1056, and the last tile gives
// 1063 and 1064. Going back, (id - 1033) / 2 is the tile and the remainder selects the field.
#define IDC_CT_FIELD_FIRST 1033 /* 1033-1064: two per tile of the 4 x 4 window, row by row */
#define IDC_CT_FIELD_LAST 1064
#define IDC_CT_COUNT_HINT 1065
// Four groups of four ids follow each other: column, row, width and height labels. Each index runs
// from 0 to 3 for the visible window and not for the whole tiling, so the scroll position has to
// be taken into account when a label shows the real row or column.
#define IDC_CT_COLUMN_LABEL_FIRST 1069 /* 1069-1072 */
#define IDC_CT_ROW_LABEL_FIRST 1073 /* 1073-1076 */
#define IDC_CT_WIDTH_LABEL_FIRST 1077 /* 1077-1080 */
#define IDC_CT_HEIGHT_LABEL_FIRST 1081 /* 1081-1084 */
#define IDC_CT_HSCROLL 1085
#define IDC_CT_VSCROLL 1086
/* ---- Layout option dialogs (MULTIPAGE, LAYOUTOPTS, TILEOPTS, STEPREPEAT,
 * CHANGEPOSITION, CHANGEGRIDPOSITION, CROPSIZE): titles and texts
 * 10860-10959; their controls and labels keep the numbers of their binding
 * and label tables. ---- */
#define IDS_TITLE_MULTIPAGE 10860
#define IDS_TITLE_LAYOUTOPTS 10861
#define IDS_TITLE_TILEOPTS 10862
#define IDS_TITLE_STEPREPEAT 10863
#define IDS_TITLE_CHANGEPOSITION 10864
#define IDS_TITLE_CROPSIZE 10865
#define IDS_REMOVE_ALL_PAGES 10866 /* "Remove all pages in job? - ", the path follows */
#define IDS_LAYOUT_PROCEDURE_FIRST 10867 /* 10867-10871: the LayoutProcedure choices */
// The order is fixed by the words in the comment: Top is position 4 and gives 10872 + 4 = 10876.
// These eight words are kept once for the layout dialogs, so a change of one text is seen wherever
// its id is used.
#define IDS_LAYOUTDLG_FIELD_FIRST 10872 /* 10872-10879: Width Height Left Right Top Bottom In Down */
#define IDS_MULTIPAGE_LABEL_FIRST 10880 /* 10880-10888, in the order of kMultipageLabels */
#define IDS_LAYOUTOPTS_LABEL_FIRST 10890 /* 10890-10904 */
#define IDS_TILEOPTS_LABEL_FIRST 10910 /* 10910-10918 */
#define IDS_STEPREPEAT_LABEL_FIRST 10920 /* 10920-10931 */
#define IDS_POSITION_LABEL_FIRST 10935 /* 10935-10937 */
#define IDS_CROPSIZE_LABEL_FIRST 10940 /* 10940-10943 */
/* File Attributes (SCALEROT) and File Information (FILEINFO): texts
 * (10400-10439) and unnamed statics (7400-7419); controls keep the numbers of
 * their binding tables. */
#define IDS_TITLE_SCALEROT 10400
#define IDS_SCALEROT_LABEL_FIRST 10401 /* 10401-10416, in the order of the dialog's label table */
#define IDS_TITLE_FILEINFO 10420
#define IDS_FILEINFO_SCALE_ROT 10421
#define IDS_FILEINFO_DISPLAY 10422
#define IDS_FILEINFO_OK 10423
#define IDS_WORD_ORIGINAL_DIMENSIONS 10424
#define IDS_WORD_PRINT_SIZE 10425
#define IDS_WORD_FILE_SIZE 10426
#define IDS_SAVE_CHANGES 10428
// The number 7400 and those after it are also reserved for statics of the printer set-up sheet,
// where 7401-7403 are named. The two uses stand in different dialogs, so they do not meet as long
// as the lookup starts from the right dialog window.
#define IDC_SCALEROT_FIRST_STATIC 7400
/* The job display's tile editing and its crop for the other pages. */
#define IDS_RESTORE_TILING 505
#define IDS_SAME_CROP_ALL_PAGES 510
// The plural forms directly follow the singular ones: row 2531 and rows 2532, column 2533 and
// columns 2534. The singular words are defined with the slug page strings, so the pairs have to be
// kept together across two sections.
#define IDS_WORD_ROWS 2532
#define IDS_WORD_COLUMNS 2534
/* The screen dot names of HTDotName (1763-1783), in the settings file's order. */
#define IDS_DOT_NAME_FIRST 10240 /* 10240-10260 */
/* Strings: the main status bars and the preview rebars */
#define IDS_STATUS_ON 2522
#define IDS_STATUS_OFF 2523
#define IDS_STATUS_LINEARIZATION 2524
#define IDS_STATUS_INK_LIMITING 2525
#define IDS_STATUS_ICC_CORRECTION 2527
// The status words 2522-2528 have one outsider: 2526 is IDS_WORD_NONE from the slug page strings.
// For the same reason a count from IDS_STATUS_ON does not give the status texts in order.
#define IDS_STATUS_FREE 2528
#define IDS_STATUS_VARIABLE_DOT 2535
#define IDS_STATUS_COLOR 2563
#define IDS_STATUS_PAGE 2536
#define IDS_STATUS_COPY 2537
#define IDS_STATUS_PROCESSING 5006
#define IDS_REBAR_CLOSE 4303
#define IDS_REBAR_RESTORE 4305
/* Strings: Marlo borderless printing decided for a layout */
#define IDS_BORDERLESS_PRINTING 681
#define IDS_BORDERLESS_INHIBITED 682
// The Mimaki models (the values of MimakiModel), shown in the printer summary.
#define IDS_MIMAKI_JV3 957
// The string ids double as the values of MimakiModel, so a model value can be loaded as a string
// without a table. Renumbering here without changing that enumeration would show a wrong text or
// none. The sequence is JV3, JV22, JV4, not ascending by model number.
#define IDS_MIMAKI_JV22 958
#define IDS_MIMAKI_JV4 959
/* Strings: the activity line of a picture replacement */
#define IDS_INTERP_INSERTING_APR 2035
/* Strings: the activity line of a pass printed through a Windows printer */
#define IDS_SENDING_SPOOLED 2039
/* Strings: the tool tips of the preview windows' tool-bar buttons */
#define IDS_TIP_PREVIOUS_LAYOUT 4340
#define IDS_TIP_NEXT_LAYOUT 4341
#define IDS_TIP_RESTORE_LAYOUT 4342
#define IDS_TIP_CROP_TO_SIZE 4343
/* Strings: the activity line of a contone printer run writing PPM files */
#define IDS_CREATING_PPM 2041

/* The job display's system menu: the page entries of a multipage job and their strings */
#define SYSCMD_PREVIOUS_PAGE 92
// The page entries continue the system menu numbers after SYSCMD_CHANGE (91), but unlike those
// entries they do not use the command number as the string id. Their texts are 2254 and 2255, so
// code that builds the menu has to pass a command and a string separately.
#define SYSCMD_NEXT_PAGE 93
#define IDS_PREVIOUS_PAGE 2254
#define IDS_NEXT_PAGE 2255
/* Strings: pre-separated PostScript pages and the fast-separation inhibit */
#define IDS_FAST_SEPARATIONS_INHIBITED 309
#define IDS_PRESEPARATED_FILE 623
#define IDS_PLATE_LAYER 2540
#define IDS_PLATE_IGNORED 2541
/* Strings: the separation files of named-colour and overprint jobs */
#define IDS_INTERP_SEPARATION_FAILED 4790
