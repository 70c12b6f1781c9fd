USE[KELVATROPEDB]
SET XACT_ABORT ON
SET IMPLICIT_TRANSACTIONS OFF
SET ANSI_WARNINGS ON
SET DATEFORMAT ymd
BEGIN TRANSACTION
USE[KELVATROPEDB]
DELETE FROM Appitems;
INSERT INTO Appitems([ItemNo],[Description],[Category],[Price],[Taxable]) VALUES 
(1,'Breakfast buffet','Restaurant',14.5,1),
(2,'Minibar: mineral water','Minibar',3.2,1),
(3,'Laundry per bag','Service',9.75,1),
(4,'Parking per night','Parking',12,0),
(5,'City tax','Tax',2.5,0),
(6,'Late check-out','Service',25,1)
;
USE[KELVATROPEDB]
DELETE FROM Appclose;
INSERT INTO Appclose([CloseDate],[ClosedAt],[Clerk],[Takings],[RoomsSold]) VALUES 
('2024-03-14','23:30:00','M. Keller',4180.4,31),
('2024-03-15','23:45:10','M. Keller',3977.15,29),
('2024-03-16','00:00:00','J. Brandt',4402,33)
;
USE[KELVATROPEDB]
DELETE FROM Appacc;
INSERT INTO Appacc([AccNo],[Name],[Opened],[Balance],[CreditLimit]) VALUES 
(1001,'Trueman Harold','2019-06-01',-120.35,500),
(1002,'OBrien Siobhan','2021-11-20',0,1500),
(1003,'Lakeside Travel Ltd.','2022-01-03',2310.8,10000.5),
(1004,'Walk-in guests',null,0,null)
;
USE[KELVATROPEDB]
DELETE FROM AppChg;
INSERT INTO AppChg([ChargeNo],[ResNo],[ItemNo],[Qty],[Amount],[Posted],[Note]) VALUES 
(1,501,1,2,29,'2024-03-15',null),
(2,501,4,1,12,'2024-03-15',null),
(3,502,2,3,9.6,'2024-03-15','Guest says two bottles were already empty on arrival; charged for one.'),
(4,502,5,2,5,'2024-03-15',null),
(5,503,6,1,25,'2024-03-16','Agreed at the desk'),
(6,503,3,1,9.75,null,null),
(7,504,1,1,-14.5,'2024-03-16','Refund: breakfast not taken'),
(8,505,5,4,10,'2024-03-17',null)
;
USE[KELVATROPEDB]
DELETE FROM Appchgst;
INSERT INTO Appchgst([Code],[Caption]) VALUES 
('OP','Open'),
('PD','Paid'),
('VD','Void')
;
USE[KELVATROPEDB]
DELETE FROM Appres;
INSERT INTO Appres([ResNo],[Guest],[Arrival],[Departure],[Room],[Adults],[Rate],[Comments]) VALUES 
(501,'Trueman Harold','2024-03-14','2024-03-16','101',1,89,'Regular guest since 2019. Prefers a quiet room away from the lift; extra pillows.Allergic to feathers so synthetic pillows only.'),
(502,'OBrien Siobhan','2024-03-15','2024-03-18','204',2,119.5,'Anniversary: flowers in the room'),
(503,'Castellano Ines','2024-03-15','2024-03-16','102',1,89,null),
(504,'Lakeside Travel Ltd.','2024-03-16','2024-03-19','301',2,145,null),
(505,'Nakamura Ken','2024-03-17',null,'205',3,155.25,null)
;
USE[KELVATROPEDB]
DELETE FROM Appbldgadd;
INSERT INTO Appbldgadd([BldgNo],[Street],[City],[Zip]) VALUES 
(1,'12 Harbour Road','Port Ellen','PA42 7AB'),
(2,'14 Harbour Road (annexe)','Port Ellen','PA42 7AB')
;
USE[KELVATROPEDB]
DELETE FROM Approoms;
INSERT INTO Approoms([Room],[Floor],[Beds],[RoomType],[Rate],[Smoking],[Notes]) VALUES 
('101',1,1,'Single',89,0,null),
('102',1,1,'Single',89,0,'Faces the car park'),
('204',2,2,'Double sea view',119.5,0,null),
('205',2,3,'Family',155.25,0,'Cot available; connecting door to 206'),
('206',2,2,'Double',109,1,null),
('301',3,2,'Suite',145,0,null)
;
BEGIN TRANSACTION
GO
IF @@TRANCOUNT <> 2 BEGIN IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; RAISERROR('An earlier part of this script failed: nothing was imported and the tables are as they were', 16, 127); SET NOEXEC ON END
GO
WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION
SET XACT_ABORT OFF
DECLARE @RC int
EXECUTE @RC=[dbo].[uspIMPORT_ALL]
GO
SET NOEXEC OFF
GO
